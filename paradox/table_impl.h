// The concrete Table: a parsed header, the field list, the block directory
// and the open files. Reading lives in table_impl.cc, writing in
// table_write.cc.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paradox/block_directory.h"
#include "paradox/blob_file.h"
#include "paradox/blob_references.h"
#include "paradox/chain_walk.h"
#include "paradox/codepage.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/paradox_table.h"

namespace paradox {

class BlobStore;
class NewBlobValue;
class ReadWindowFile;
class WriteBatch;

class TableImpl : public Table {
 public:
  // Opens `path` through `fs` (tests and the fuzzer pass an in-memory one).
  static Status Open(FileSystem* fs, const std::string& path, const OpenOptions& options,
                     std::unique_ptr<TableImpl>* table);
  // Header, fields and info only (Table::Describe).
  static Status Describe(FileSystem* fs, const std::string& path, const OpenOptions& options,
                         std::unique_ptr<TableImpl>* table);

  ~TableImpl() override;

  const TableInfo& info() const override { return info_; }
  const std::vector<Field>& fields() const override { return fields_; }
  int FieldIndex(std::string_view utf8_name) const override;
  const CodePage& code_page() const override { return *code_page_; }
  uint64_t record_count() const override { return directory_.record_count(); }
  bool writable() const override { return writable_; }

  Status ReadRecord(uint64_t index, std::string* record) const override;
  Status ReadRecords(uint64_t first, uint64_t count, std::string* records) const override;
  Status DecodeValue(std::string_view record, int field, Value* value) const override;
  Status DecodeValue(std::string_view record, int field, ValueView* value) const override;
  Status ReadBlob(std::string_view record, int field, std::string* bytes) const override;
  Status ReadBlobTo(std::string_view record, int field, const ValueSink& sink) const override;
  Status ReadBlobRange(std::string_view record, int field, uint64_t offset, size_t n,
                       std::string* bytes) const override;

  Status UpdateRecord(uint64_t index, const std::vector<FieldUpdate>& updates) override;
  Status DeleteRecord(uint64_t index) override;
  Status AppendRecord(const std::vector<FieldUpdate>& values) override;
  Status AppendRecords(const std::vector<std::vector<FieldUpdate>>& records) override;
  void WalkChainAhead() override;

  // --- for the write path and tools ---
  FileSystem* file_system() const { return fs_; }
  const std::string& path() const { return path_; }
  const TableHeader& header() const { return header_; }
  File* db_file() const { return db_file_.get(); }
  uint64_t db_size() const { return db_size_; }
  // The .MB, or nullptr with the reason in mb_status().
  BlobFile* blob_file() const { return blob_file_.get(); }
  const Status& mb_status() const { return mb_status_; }
  const std::string& mb_path() const { return mb_path_; }

  // Why no change may be made now (OK when one may): the refusals every
  // change starts with.
  Status ChangeRefusal() const;
  // Re-reads header and block directory after the file was changed.
  Status Reload();
  // The data lock for one change; Locked while any reader has the table open.
  Status LockForWrite(std::unique_ptr<FileLock>* lock) const;
  // The refusals of a delete or append (which rewrite the indexes), then
  // the data lock for it.
  Status BeginRecordCountChange(std::unique_ptr<FileLock>* lock) const;

 private:
  TableImpl(FileSystem* fs, std::string path, const OpenOptions& options)
      : fs_(fs), path_(std::move(path)), options_(options) {}
  Status Load();
  // The bytes of field `field` inside `record`, which must be a whole record.
  Status FieldBytes(std::string_view record, int field, std::string_view* raw) const;
  // The descriptor of a BLOB field of a whole record, checked; a value in
  // the leader alone also gets its bytes in `*inline_bytes`.
  Status BlobValueOf(std::string_view record, int field, BlobDescriptor* d,
                     std::string_view* inline_bytes) const;
  // The header and what follows from it alone: code page, fields, info.
  Status LoadHeader();
  // A missing or unreadable .MB leaves the table readable: the reason is
  // kept in mb_status_ and only BLOB values fail.
  void OpenBlobFile();
  void BuildFields();
  void BuildInfo();
  // The .MB's store for a change that adds or frees BLOB data, or why there
  // is none.
  Status OpenBlobStore(std::unique_ptr<BlobStore>* store);
  // Encodes each value of `blobs` that is (`streamed`) or is not streamed
  // into its field of `record`: in the field's leader when it fits, else
  // appended to the .MB through `*store`, which is opened on first need;
  // sets `*appended` (when given) if any value was. A change places every
  // value in memory first: streamed ones take the end of the .MB.
  Status PlaceBlobValues(const std::vector<NewBlobValue>& blobs, bool streamed,
                         std::unique_ptr<BlobStore>* store, std::string* record, bool* appended);
  // After a failed change that could not be undone (its journal is still
  // needed) every later change is refused, with the first error, until the
  // table is reopened; so is every change while an invalid journal lies
  // next to the table.
  void RefuseWrites(const Status& first);
  // The walk WalkChainAhead started, waited for: its chain becomes the
  // directory's when the directory still only assumes one.
  void AdoptChainWalk();
  // Puts db_file_ behind a read window (db_window_).
  void WrapDbFileInWindow();
  // Commits `batch`; on success the table takes `header` (with `raw` as its
  // bytes), `size` and `chain` as its state, on failure it re-reads the files.
  Status CommitAndAdopt(WriteBatch* batch, TableHeader header, std::string raw, uint64_t size,
                        std::vector<BlockEntry> chain);

  FileSystem* fs_ = nullptr;
  std::string path_;
  std::string mb_path_;
  OpenOptions options_;
  bool writable_ = false;
  Status refused_;  // see RefuseWrites

  std::unique_ptr<File> db_file_;
  ReadWindowFile* db_window_ = nullptr;  // the plain .DB under db_file_
  uint64_t db_size_ = 0;
  std::unique_ptr<FileLock> lock_;
  std::unique_ptr<BlobFile> blob_file_;
  Status mb_status_;

  TableHeader header_;
  std::vector<Field> fields_;
  std::vector<std::string> folded_names_;  // for FieldIndex
  // Mutable: a read may check a block of an assumed chain, or walk it.
  mutable BlockDirectory directory_;
  // Which .MB space the records' values use, built by the first store that
  // frees some and kept through this writer's changes; null until then, and
  // again after a reload or a change that failed.
  std::unique_ptr<MbSpaceUsers> mb_users_;
  const CodePage* code_page_ = nullptr;
  TableInfo info_;
  // Last, so that it stops before anything else goes.
  std::unique_ptr<ChainWalk> chain_walk_;
};

}  // namespace paradox
