#include "paradox/header.h"

#include <algorithm>
#include <cstdio>

#include "paradox/coding.h"
#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

bool KnownVersion(uint8_t v) { return v >= 0x03 && v <= 0x0C; }

// Width a field takes in a record; 0 when the size byte is impossible.
uint32_t FieldWidth(uint8_t type, uint8_t size) {
  switch (static_cast<FieldType>(type)) {
    case FieldType::kAlpha:
    case FieldType::kBytes:
      return size;
    case FieldType::kDate:
    case FieldType::kLong:
    case FieldType::kTime:
    case FieldType::kAutoInc:
      return size == 4 ? 4 : 0;
    case FieldType::kShort:
      return size == 2 ? 2 : 0;
    case FieldType::kCurrency:
    case FieldType::kNumber:
    case FieldType::kTimestamp:
      return size == 8 ? 8 : 0;
    case FieldType::kLogical:
      return size == 1 ? 1 : 0;
    case FieldType::kBcd:
      return size <= 32 ? 17 : 0;
    case FieldType::kMemo:
    case FieldType::kBinary:
    case FieldType::kFmtMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      return size >= 10 ? size : 0;
  }
  return 0;
}

// Reads a NUL-terminated string starting at *pos; false when no NUL comes
// before `end`.
bool ReadCString(std::string_view bytes, size_t* pos, size_t end, std::string* out) {
  for (size_t i = *pos; i < end; ++i) {
    if (bytes[i] == '\0') {
      out->assign(bytes.data() + *pos, i - *pos);
      *pos = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string TableHeader::version_name() const {
  if (file_version == 0x03) return "3.0";
  if (file_version == 0x04) return "3.5";
  if (file_version >= 0x05 && file_version <= 0x09) return "4.0";
  if (file_version == 0x0A || file_version == 0x0B) return "5.0";
  if (file_version == 0x0C) return "7.0";
  return "?";
}

Status ParseHeader(std::string_view bytes, uint64_t file_size, TableHeader* h) {
  *h = TableHeader();
  const char* p = bytes.data();
  if (bytes.size() < 6) {
    return Status::NotATable("File is too short to be a Paradox table (" +
                             std::to_string(file_size) + " bytes)");
  }
  h->record_size = GetU16LE(p + hdr::kRecordSize);
  h->header_size = GetU16LE(p + hdr::kHeaderSize);
  h->file_type = GetU8(p + hdr::kFileType);
  h->block_size_code = GetU8(p + hdr::kBlockSizeCode);

  // The first bytes decide whether this is a Paradox file at all: a sane
  // header size, a known file kind and a version byte of some Paradox level.
  const bool has_version = bytes.size() > hdr::kFileVersion;
  const uint8_t version = has_version ? GetU8(p + hdr::kFileVersion) : 0;
  const bool plausible = h->header_size >= hdr::kFixedEnd && h->file_type <= 8 &&
                         (!has_version || (version >= 0x03 && version <= 0x0F));
  if (!plausible) return Status::NotATable("File is not a Paradox table");
  if (bytes.size() < hdr::kFixedEnd) {
    return Status::Corruption("Table header is truncated: the file has " +
                              std::to_string(file_size) + " bytes");
  }
  if (h->record_size == 0) {
    return Status::Corruption("Table header is inconsistent: record size 0");
  }
  if (h->block_size_code == 0 || h->block_size_code > 32) {
    return Status::Corruption("Table header is inconsistent: block size code " +
                              std::to_string(h->block_size_code));
  }

  h->num_records = GetU32LE(p + hdr::kNumRecords);
  h->blocks_in_use = GetU16LE(p + hdr::kBlocksInUse);
  h->file_blocks = GetU16LE(p + hdr::kFileBlocks);
  h->first_block = GetU16LE(p + hdr::kFirstBlock);
  h->last_block = GetU16LE(p + hdr::kLastBlock);
  h->unknown12 = GetU16LE(p + 0x12);
  h->modified_flags1 = GetU8(p + 0x14);
  h->index_field = GetU8(p + 0x15);
  h->index_root = GetU16LE(p + hdr::kIndexRoot);
  h->index_levels = GetU8(p + hdr::kIndexLevels);
  h->num_fields = GetU16LE(p + hdr::kNumFields);
  h->key_fields = GetU16LE(p + hdr::kKeyFields);
  h->encryption1 = GetU32LE(p + hdr::kEncryption1);
  h->sort_order = GetU8(p + hdr::kSortOrder);
  h->modified_flags2 = GetU8(p + 0x2A);
  h->px_counter = GetU8(p + 0x2C);
  h->change_count1 = GetU8(p + hdr::kChangeCount1);
  h->change_count2 = GetU8(p + hdr::kChangeCount2);
  h->px_counter_copy = GetU8(p + 0x2F);
  h->write_protected = GetU8(p + hdr::kWriteProtected);
  h->file_version = GetU8(p + hdr::kFileVersion);
  h->max_blocks = GetU16LE(p + hdr::kMaxBlocks);
  h->aux_passwords = GetU8(p + 0x3D);
  h->auto_inc = GetU32LE(p + hdr::kAutoInc);
  h->first_free_block = GetU16LE(p + hdr::kFirstFreeBlock);
  h->index_update_required = GetU8(p + 0x4F);
  h->header_used = GetU16LE(p + hdr::kHeaderUsed);
  h->ref_integrity = GetU8(p + 0x55);

  if (!KnownVersion(h->file_version)) {
    return Status::NotSupported("Paradox file version " + Hex(h->file_version, 2) +
                                " is not supported");
  }
  if (h->header_size > file_size || bytes.size() < h->header_size) {
    return Status::Corruption("Table header is truncated: it needs " +
                              std::to_string(h->header_size) + " bytes, the file has " +
                              std::to_string(file_size));
  }
  h->raw.assign(p, h->header_size);
  bytes = std::string_view(h->raw);
  p = h->raw.data();
  const size_t end = h->header_size;

  const bool data_like = h->file_type == 0 || h->file_type == 2 || h->file_type == 3 ||
                         h->file_type == 5 || h->file_type == 6 || h->file_type == 8;
  size_t base = hdr::kFixedEnd;
  if (data_like && h->file_version >= 5) {
    if (end < hdr::kExtensionEnd) {
      return Status::Corruption("Table header is too small (" + std::to_string(end) +
                                " bytes) for a version " + h->version_name() + " table");
    }
    h->has_extension = true;
    h->version_word = GetU16LE(p + 0x58);
    h->encryption2 = GetU32LE(p + hdr::kEncryption2);
    h->update_time = GetU32LE(p + hdr::kUpdateTime);
    h->next_field_id = GetU16LE(p + 0x64);
    auto rel = [&](size_t off) -> uint16_t {
      uint16_t v = GetU16LE(p + off);
      return v == 0 ? 0 : static_cast<uint16_t>(v + 0x58);
    };
    h->field_ids_offset = rel(0x66);
    h->index_name_offset = rel(0x68);
    h->code_page = GetU16LE(p + hdr::kCodePage);
    h->sort_order_name_offset = rel(0x6E);
    h->change_count3 = GetU16LE(p + hdr::kChangeCount3);
    base = hdr::kExtensionEnd;
  }

  const size_t n = h->num_fields;
  if (n == 0 || n > 1024 || base + 2 * n > end) {
    return Status::Corruption("Table header gives an impossible number of fields (" +
                              std::to_string(n) + ")");
  }
  uint32_t width_sum = 0;
  h->field_descriptors.resize(n);
  for (size_t i = 0; i < n; ++i) {
    FieldDescriptor& f = h->field_descriptors[i];
    f.type = GetU8(p + base + 2 * i);
    f.size = GetU8(p + base + 2 * i + 1);
    if (!IsKnownFieldType(f.type)) {
      return Status::NotSupported("Field " + std::to_string(i + 1) + " has unknown type code " +
                                  Hex(f.type, 2));
    }
    uint32_t w = FieldWidth(f.type, f.size);
    if (w == 0) {
      return Status::Corruption("Field " + std::to_string(i + 1) + " has an impossible size (" +
                                std::to_string(f.size) + ")");
    }
    width_sum += w;
  }
  const uint32_t expected = h->is_index_file() ? width_sum + 6 : width_sum;
  if (expected != h->record_size) {
    return Status::Corruption("Table header is inconsistent: record size " +
                              std::to_string(h->record_size) + " but the fields need " +
                              std::to_string(expected) + " bytes");
  }
  if (h->record_size > h->block_size() - 6) {
    return Status::Corruption("Table header is inconsistent: a record of " +
                              std::to_string(h->record_size) + " bytes does not fit a block of " +
                              std::to_string(h->block_size()) + " bytes");
  }
  if (h->key_fields > n) {
    return Status::Corruption("Table header is inconsistent: " + std::to_string(h->key_fields) +
                              " key fields but only " + std::to_string(n) + " fields");
  }

  // Variable part: field array, a pointer, per-field pointers (not in .PX/.Y),
  // the table name, then the field names (not in .PX/.Y).
  size_t pos = base + 2 * n + 4;
  if (!h->is_index_file()) pos += 4 * n;
  const size_t slot = h->name_slot_size();
  if (pos + slot > end) {
    // Compact headers still hold the full name slot; anything less is damage.
    return Status::Corruption("Table header is truncated before the table name");
  }
  {
    size_t len = 0;
    while (len < slot && p[pos + len] != '\0') ++len;
    h->table_name.assign(p + pos, len);
  }
  pos += slot;
  if (!h->is_index_file()) {
    h->field_names.resize(n);
    for (size_t i = 0; i < n; ++i) {
      if (!ReadCString(bytes, &pos, end, &h->field_names[i])) {
        return Status::Corruption("Table header is truncated inside the field names");
      }
    }
  }
  if (h->has_extension && h->field_ids_offset != 0) {
    if (h->field_ids_offset + 2 * n > end) {
      return Status::Corruption("Table header is inconsistent: field ids lie past its end");
    }
    h->field_ids.resize(n);
    for (size_t i = 0; i < n; ++i) h->field_ids[i] = GetU16LE(p + h->field_ids_offset + 2 * i);
  }
  if (h->has_extension && h->sort_order_name_offset != 0) {
    size_t at = h->sort_order_name_offset;
    if (at >= end || !ReadCString(bytes, &at, end, &h->sort_order_name)) {
      return Status::Corruption("Table header is inconsistent: bad sort order name");
    }
  }
  if (h->has_extension && h->index_name_offset != 0) {
    size_t at = h->index_name_offset;
    if (at >= end || !ReadCString(bytes, &at, end, &h->index_name)) {
      return Status::Corruption("Table header is inconsistent: bad index name");
    }
  }

  if (h->encrypted()) {
    return Status::Encrypted("Table is encrypted: a password is needed to open it");
  }
  return Status::OK();
}

Status ReadHeader(const File& file, const std::string& name, TableHeader* header) {
  uint64_t size = 0;
  Status s = file.Size(&size);
  if (!s.ok()) return s;
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(size, hdr::kFixedEnd)), '\0');
  if (!bytes.empty()) {
    s = file.ReadAt(0, bytes.size(), bytes.data());
    if (!s.ok()) return s;
  }
  if (bytes.size() >= 4) {
    uint64_t want = std::min<uint64_t>(size, std::max<uint64_t>(GetU16LE(bytes.data() + 2),
                                                                 hdr::kFixedEnd));
    if (want > bytes.size()) {
      bytes.resize(static_cast<size_t>(want));
      s = file.ReadAt(0, bytes.size(), bytes.data());
      if (!s.ok()) return s;
    }
  }
  s = ParseHeader(bytes, size, header);
  if (!s.ok() && !s.IsEncrypted()) return Annotate(s, name + ": ");
  return s;
}

}  // namespace paradox
