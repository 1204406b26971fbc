// The header of a .DB file (and of .PX/.Xnn/.Ynn files, which share it).
// Every field of the fixed part, the 4.x+ extension and the variable part is
// kept, plus the raw bytes, so a writer can change a few counters and put
// back everything else unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/status.h"

namespace paradox {

class File;

// Offsets of the header fields that writers update.
namespace hdr {
constexpr size_t kRecordSize = 0x00;
constexpr size_t kHeaderSize = 0x02;
constexpr size_t kFileType = 0x04;
constexpr size_t kBlockSizeCode = 0x05;
constexpr size_t kNumRecords = 0x06;
constexpr size_t kBlocksInUse = 0x0A;
constexpr size_t kFileBlocks = 0x0C;
constexpr size_t kFirstBlock = 0x0E;
constexpr size_t kLastBlock = 0x10;
constexpr size_t kIndexRoot = 0x1E;
constexpr size_t kIndexLevels = 0x20;
constexpr size_t kNumFields = 0x21;
constexpr size_t kKeyFields = 0x23;
constexpr size_t kEncryption1 = 0x25;
constexpr size_t kSortOrder = 0x29;
constexpr size_t kChangeCount1 = 0x2D;
constexpr size_t kChangeCount2 = 0x2E;
constexpr size_t kWriteProtected = 0x38;
constexpr size_t kFileVersion = 0x39;
constexpr size_t kMaxBlocks = 0x3A;
constexpr size_t kAutoInc = 0x49;
constexpr size_t kFirstFreeBlock = 0x4D;
constexpr size_t kHeaderUsed = 0x51;
constexpr size_t kExtension = 0x58;  // 4.x+ extension of data-like files
constexpr size_t kEncryption2 = 0x5C;
constexpr size_t kUpdateTime = 0x60;
constexpr size_t kCodePage = 0x6A;
constexpr size_t kChangeCount3 = 0x70;
constexpr size_t kFixedEnd = 0x58;     // end of the fixed part
constexpr size_t kExtensionEnd = 0x78;  // end of the 4.x+ extension
}  // namespace hdr

// File type byte (0x04).
enum class FileKind : uint8_t {
  kKeyedDb = 0,
  kPrimaryIndex = 1,
  kUnkeyedDb = 2,
  kSecondaryX = 3,
  kSecondaryY = 4,
  kSecondaryXInc = 5,
  kSecondaryXG = 6,
  kSecondaryYG = 7,
  kSecondaryXGInc = 8,
};

struct FieldDescriptor {
  uint8_t type = 0;  // raw type code (see field_descriptor.h)
  uint8_t size = 0;  // raw size byte (BCD: the scale)
};

struct TableHeader {
  // --- fixed part 0x00-0x57 ---
  uint16_t record_size = 0;
  uint16_t header_size = 0;
  uint8_t file_type = 0;
  uint8_t block_size_code = 0;
  uint32_t num_records = 0;
  uint16_t blocks_in_use = 0;
  uint16_t file_blocks = 0;
  uint16_t first_block = 0;
  uint16_t last_block = 0;
  uint16_t unknown12 = 0;
  uint8_t modified_flags1 = 0;
  uint8_t index_field = 0;
  uint16_t index_root = 0;
  uint8_t index_levels = 0;
  uint16_t num_fields = 0;
  uint16_t key_fields = 0;
  uint32_t encryption1 = 0;
  uint8_t sort_order = 0;
  uint8_t modified_flags2 = 0;
  uint8_t change_count1 = 0;
  uint8_t change_count2 = 0;
  uint8_t px_counter = 0;       // 0x2C
  uint8_t px_counter_copy = 0;  // 0x2F
  uint8_t write_protected = 0;
  uint8_t file_version = 0;
  uint16_t max_blocks = 0;
  uint8_t aux_passwords = 0;
  uint32_t auto_inc = 0;
  uint16_t first_free_block = 0;
  uint8_t index_update_required = 0;
  uint16_t header_used = 0;
  uint8_t ref_integrity = 0;

  // --- 4.x+ extension 0x58-0x77 (has_extension) ---
  bool has_extension = false;
  uint16_t version_word = 0;
  uint32_t encryption2 = 0;
  uint32_t update_time = 0;
  uint16_t next_field_id = 0;
  uint16_t field_ids_offset = 0;        // absolute offset, 0 = none
  uint16_t index_name_offset = 0;       // absolute offset, 0 = none
  uint16_t code_page = 0;
  uint16_t sort_order_name_offset = 0;  // absolute offset, 0 = none
  uint16_t change_count3 = 0;

  // --- variable part ---
  std::vector<FieldDescriptor> field_descriptors;
  std::string table_name;                // raw bytes up to the first NUL
  std::vector<std::string> field_names;  // raw code-page bytes (empty for .PX/.Y)
  std::vector<uint16_t> field_ids;       // when stored
  std::string sort_order_name;           // "ascii", "ANSII850", ... or empty
  std::string index_name;                // named .XGn only

  // The header bytes exactly as read (header_size long, or shorter only when
  // the file itself is shorter than its header claims - which is Corruption).
  std::string raw;

  uint32_t block_size() const { return uint32_t{block_size_code} * 1024; }
  bool is_data_file() const { return file_type == 0 || file_type == 2; }
  bool is_index_file() const {
    return file_type == 1 || file_type == 4 || file_type == 7;
  }
  bool keyed() const { return file_type == 0; }
  bool encrypted() const {
    return has_extension ? encryption2 != 0 : (file_version < 5 && encryption1 != 0);
  }
  // "3.0", "3.5", "4.0", "5.0", "7.0"
  std::string version_name() const;
  // Bytes of the table-name slot: 261 for 7.x, 79 before.
  size_t name_slot_size() const { return file_version >= 0x0C ? 261 : 79; }
  // Offset of block `n` (1-based).
  uint64_t block_offset(uint32_t n) const {
    return header_size + uint64_t{n - 1} * block_size();
  }
};

// Parses a header. `bytes` are the first bytes of the file: all of them when
// the file is shorter than 0x800, otherwise at least header_size bytes (use
// ReadHeader to get that right). `file_size` is the size of the whole file.
// Errors: NotATable when the bytes cannot be a Paradox file header,
// NotSupported for unknown versions, file types or field types, Corruption
// for a header that contradicts itself or the file size, Encrypted for
// password-protected tables (the structure is still parsed into `header`).
Status ParseHeader(std::string_view bytes, uint64_t file_size, TableHeader* header);

// Reads and parses the header of an open file. `name` is used in messages.
Status ReadHeader(const File& file, const std::string& name, TableHeader* header);

}  // namespace paradox
