// A Paradox table (.DB with its .MB, .PX and secondary indexes).
//
// Opening reads the header and the block headers (the block directory); a
// large packed table's chain is assumed and its blocks checked as they are
// first read (block_directory.h). A record is read and decoded when asked
// for, so opening and reading record N cost the same on a table of ten
// records and of ten million.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/codepage.h"
#include "paradox/field_descriptor.h"
#include "paradox/status.h"
#include "paradox/value.h"
#include "paradox/value_source.h"

namespace paradox {

struct TableInfo {
  uint8_t version_byte = 0;   // header 0x39
  std::string version;        // "3.0", "3.5", "4.0", "5.0", "7.0"
  uint8_t file_type = 0;      // 0 keyed .DB, 2 unkeyed .DB
  bool keyed = false;
  uint16_t key_fields = 0;
  uint16_t code_page = 0;     // as stored in the header (0 = not stored)
  uint16_t used_code_page = 0;  // the one text is decoded with
  uint8_t sort_order = 0;
  std::string sort_order_name;  // "ascii", "ANSII850", ... (empty when absent)
  uint32_t block_size = 0;
  uint16_t header_size = 0;
  uint16_t record_size = 0;
  uint32_t num_records = 0;
  bool encrypted = false;
  bool write_protected = false;
  std::string table_name;     // the name stored in the header, for display
};

struct OpenOptions {
  // Ask for write access. When the file or its folder cannot be written the
  // table still opens, read-only (Table::writable() tells which).
  bool writable = false;
  // Decode text with this code page instead of the header's (0 = header's).
  uint16_t code_page = 0;
  // The master password (UTF-8) of a protected table; ignored for others.
  std::string password;
};

// One field of a record being written. For BLOB fields `bytes` is the whole
// value (empty = no value); for every other field it is the field's raw,
// already-encoded bytes, exactly `Field::width` long. A BLOB value may come
// from `source` instead (then `bytes` is ignored; the source must live until
// the call returns): one larger than kValuePiece is written into new .MB
// space a piece at a time and is never held in memory whole.
struct FieldUpdate {
  int field = 0;
  std::string bytes;
  const ValueSource* source = nullptr;
};

class Table {
 public:
  // Opens `path` (the .DB). Companion files are found next to it, with the
  // same base name, in either letter case (.MB/.mb, .PX/.px, ...).
  static Status Open(const std::string& path, const OpenOptions& options,
                     std::unique_ptr<Table>* table);
  // The header facts and fields alone, without reading any block: works on
  // a protected table without its password. `info->num_records` is the
  // header's count.
  static Status Describe(const std::string& path, const OpenOptions& options, TableInfo* info,
                         std::vector<Field>* fields);

  virtual ~Table();

  virtual const TableInfo& info() const = 0;
  virtual const std::vector<Field>& fields() const = 0;
  // Case-insensitive (ASCII and the code page's letters); first match; -1 if none.
  virtual int FieldIndex(std::string_view utf8_name) const = 0;
  virtual const CodePage& code_page() const = 0;
  virtual uint64_t record_count() const = 0;
  virtual bool writable() const = 0;

  // Raw bytes of record `index` (0-based, chain order), record_size long.
  virtual Status ReadRecord(uint64_t index, std::string* record) const = 0;
  // Raw bytes of the `count` records from `first` on (chain order), one
  // after another: for full scans, one read per data block they lie in.
  virtual Status ReadRecords(uint64_t first, uint64_t count, std::string* records) const = 0;
  // Decodes one field of a record returned by ReadRecord. Never reads the .MB.
  virtual Status DecodeValue(std::string_view record, int field, Value* value) const = 0;
  // The same with no allocation: `value` borrows from `record`.
  virtual Status DecodeValue(std::string_view record, int field, ValueView* value) const = 0;
  // The exact bytes of a BLOB value (leader or .MB). A missing or damaged
  // .MB fails this call only.
  virtual Status ReadBlob(std::string_view record, int field, std::string* bytes) const = 0;
  // The same value handed to `sink` in pieces of at most kValuePiece bytes,
  // after the same checks (none is handed out from a value that fails
  // them): for values too large to hold. An empty value gives no piece.
  virtual Status ReadBlobTo(std::string_view record, int field, const ValueSink& sink) const = 0;
  // Up to `n` bytes of the value from byte `offset` on (fewer at its end,
  // none past it), after the same checks: a part of a value too large to
  // hold, read without reading what comes before it.
  virtual Status ReadBlobRange(std::string_view record, int field, uint64_t offset, size_t n,
                               std::string* bytes) const = 0;

  // --- Write path (table opened writable) ---
  // For a program that keeps the table open and will likely delete or add
  // records (the window): the block chain a large table's opening only
  // assumed is walked on a thread of its own, so that the first such change
  // finds it walked. Does nothing where there is nothing to walk ahead.
  virtual void WalkChainAhead() {}
  // Replaces fields of one record: new BLOB data first, then the record, then
  // the old BLOB space is freed. Fields not listed are not touched.
  virtual Status UpdateRecord(uint64_t index, const std::vector<FieldUpdate>& updates) = 0;
  virtual Status DeleteRecord(uint64_t index) = 0;
  // Adds a record whose unlisted fields are empty (NULL).
  virtual Status AppendRecord(const std::vector<FieldUpdate>& values) = 0;
  // Adds the records in order as one change, as AppendRecord would one by
  // one: for loading many records (one journal and one sync, not one each).
  virtual Status AppendRecords(const std::vector<std::vector<FieldUpdate>>& records) = 0;
};

// --- Creating tables (tests, benchmarks, demo tables) ---
struct FieldSpec {
  std::string name;  // UTF-8, encoded with the table's code page
  FieldType type = FieldType::kAlpha;
  uint8_t size = 0;  // Alpha/Bytes: width; BLOBs: leader + 10; BCD: scale; others: 0 = natural
};

struct TableSpec {
  std::vector<FieldSpec> fields;
  uint16_t key_fields = 0;     // leading fields forming the primary key
  uint16_t code_page = 1252;
  uint8_t version_byte = 0x0C;  // 7.x
  uint32_t block_size = 4096;
};

class FileSystem;

// What CreateTable does when a file of the table (.DB, .MB, .PX, .Xnn/.XGn,
// .Ynn/.YGn, in any letter case) already exists.
enum class IfExists {
  kRefuse,   // "Table NAME already exists"; nothing is touched
  kReplace,  // takes the old table's lock; the new files replace all of its files
};

// Writes the new files under temporary names and renames them into place,
// so a failure (a full disk) leaves no part of the new table behind and an
// old table as it was. Field names must differ in more than letter case and
// hold no control characters.
Status CreateTable(const std::string& path, const TableSpec& spec,
                   IfExists if_exists = IfExists::kRefuse);
// The same through `fs` (tests pass one that fails on cue).
Status CreateTable(FileSystem* fs, const std::string& path, const TableSpec& spec,
                   IfExists if_exists);

}  // namespace paradox
