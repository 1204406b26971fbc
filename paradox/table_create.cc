// Creating an empty table: .DB, plus .MB when it has BLOB fields and .PX
// when it is keyed. The header follows the shape the vendor engine writes
// for an empty table (0 records, no blocks, file = header only).
#include <ctime>

#include "paradox/codepage.h"
#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/mb_layout.h"
#include "paradox/table.h"

namespace paradox {

namespace {

constexpr uint16_t kHeaderSize = 0x800;

// Natural record width of a type, 0 when the size byte decides.
uint32_t NaturalWidth(FieldType t) {
  switch (t) {
    case FieldType::kDate: case FieldType::kLong: case FieldType::kTime:
    case FieldType::kAutoInc: return 4;
    case FieldType::kShort: return 2;
    case FieldType::kCurrency: case FieldType::kNumber: case FieldType::kTimestamp: return 8;
    case FieldType::kLogical: return 1;
    case FieldType::kBcd: return 17;
    default: return 0;
  }
}

// Language driver written for a code page. Code pages without a known
// driver get the binary-ordered "ascii" driver; the code-page word still
// names the real code page, and readers decode text with that word.
void SortOrderFor(uint16_t code_page, uint8_t* id, std::string* name) {
  switch (code_page) {
    case 1252: *id = 0x62; *name = "ANSIINTL"; return;
    case 936: *id = 0x03; *name = "china"; return;
    default: *id = 0x00; *name = "ascii"; return;
  }
}

struct Layout {
  std::vector<uint8_t> sizes;  // header size bytes
  uint32_t record_size = 0;
  uint32_t key_size = 0;
  bool has_blobs = false;
};

Status Validate(const TableSpec& spec, Layout* out) {
  if (spec.fields.empty()) return Status::InvalidArgument("A table needs at least one field");
  if (spec.fields.size() > 255) return Status::InvalidArgument("Too many fields");
  if (spec.key_fields > spec.fields.size())
    return Status::InvalidArgument("More key fields than fields");
  if (spec.version_byte != 0x09 && spec.version_byte != 0x0B && spec.version_byte != 0x0C)
    return Status::NotSupported("Only table levels 4, 5 and 7 can be created");
  const uint32_t bs = spec.block_size;
  if (bs == 0 || bs % 1024 != 0 || bs / 1024 > 32 || (bs / 1024) == 0)
    return Status::InvalidArgument("Block size must be a multiple of 1024 up to 32768");
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldSpec& f = spec.fields[i];
    if (!IsKnownFieldType(static_cast<uint8_t>(f.type)))
      return Status::InvalidArgument("Unknown type of field " + f.name);
    if (f.name.empty()) return Status::InvalidArgument("A field needs a name");
    uint32_t width = NaturalWidth(f.type);
    uint8_t size = f.size;
    const bool level5 = spec.version_byte >= 0x0B;
    switch (f.type) {
      case FieldType::kAlpha: case FieldType::kBytes:
        if (size < 1) return Status::InvalidArgument("Field " + f.name + " needs a size of 1 to 255");
        width = size;
        break;
      case FieldType::kMemo: case FieldType::kBinary: case FieldType::kFmtMemo:
      case FieldType::kOle: case FieldType::kGraphic: {
        uint8_t min = f.type == FieldType::kMemo ? 11 : 10;
        if (size < min || size > 250)
          return Status::InvalidArgument("Field " + f.name + " needs a size of " +
                                         std::to_string(min) + " to 250");
        width = size;
        out->has_blobs = true;
        break;
      }
      case FieldType::kBcd:
        if (size > 32) return Status::InvalidArgument("Field " + f.name + " has a scale above 32");
        break;
      default:
        if (size != 0 && size != width)
          return Status::InvalidArgument("Field " + f.name + " has a fixed size of " +
                                         std::to_string(width));
        size = static_cast<uint8_t>(width);
    }
    const bool needs5 = f.type == FieldType::kLong || f.type == FieldType::kTime ||
                        f.type == FieldType::kTimestamp || f.type == FieldType::kLogical ||
                        f.type == FieldType::kAutoInc || f.type == FieldType::kBcd ||
                        f.type == FieldType::kBytes;
    if (needs5 && !level5)
      return Status::NotSupported("Field " + f.name + " needs table level 5 or later");
    if (i < spec.key_fields) {
      if (IsBlobType(f.type))
        return Status::InvalidArgument("BLOB field " + f.name + " cannot be part of the key");
      out->key_size += width;
    }
    out->sizes.push_back(size);
    out->record_size += width;
  }
  if (out->record_size > bs - 6 || out->record_size > 0xFFFF)
    return Status::InvalidArgument("Records are too long for the block size");
  return Status::OK();
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Sibling(const std::string& db_path, const std::string& ext) {
  size_t slash = db_path.find_last_of('/');
  size_t dot = db_path.find_last_of('.');
  std::string stem = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                         ? db_path : db_path.substr(0, dot);
  // Companion files follow the letter case of the .DB's extension.
  std::string e = ext;
  if (dot != std::string::npos && dot + 1 < db_path.size() &&
      db_path[dot + 1] >= 'a' && db_path[dot + 1] <= 'z')
    for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return stem + e;
}

void PutName(std::string* h, size_t at, const std::string& name, size_t slot) {
  std::string n = name.substr(0, slot - 1);
  h->replace(at, n.size(), n);
}

Status WriteWhole(FileSystem* fs, const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kCreate, &f);
  if (!s.ok()) return s;
  s = f->WriteAt(0, bytes);
  if (s.ok()) s = f->Sync();
  return s;
}

}  // namespace

Status CreateTable(const std::string& path, const TableSpec& spec) {
  Layout layout;
  Status s = Validate(spec, &layout);
  if (!s.ok()) return s;
  const CodePage* cp = CodePage::Find(spec.code_page);
  if (cp == nullptr)
    return Status::NotSupported("Code page " + std::to_string(spec.code_page) + " is not known");
  std::vector<std::string> names;
  for (const auto& f : spec.fields) {
    std::string raw;
    s = cp->FromUtf8(f.name, &raw);
    if (!s.ok()) return s;
    if (raw.size() > 25) return Status::InvalidArgument("Field name " + f.name + " is too long");
    names.push_back(raw);
  }
  uint8_t sort_id = 0;
  std::string sort_name;
  SortOrderFor(spec.code_page, &sort_id, &sort_name);

  const size_t n = spec.fields.size();
  const size_t slot = spec.version_byte >= 0x0C ? 261 : 79;
  const size_t base = hdr::kExtensionEnd;
  size_t names_at = base + 2 * n + 4 + 4 * n + slot;
  size_t end = names_at;
  for (const auto& nm : names) end += nm.size() + 1;
  const size_t ids_at = end;
  end += 2 * n;
  const size_t sort_at = end;
  end += sort_name.size() + 1;
  if (end > kHeaderSize) return Status::NotSupported("Too many fields for one header");

  std::string h(kHeaderSize, '\0');
  char* p = h.data();
  PutU16LE(p + hdr::kRecordSize, static_cast<uint16_t>(layout.record_size));
  PutU16LE(p + hdr::kHeaderSize, kHeaderSize);
  PutU8(p + hdr::kFileType, spec.key_fields > 0 ? 0 : 2);
  PutU8(p + hdr::kBlockSizeCode, static_cast<uint8_t>(spec.block_size / 1024));
  PutU16LE(p + hdr::kNumFields, static_cast<uint16_t>(n));
  PutU16LE(p + hdr::kKeyFields, spec.key_fields);
  PutU32LE(p + hdr::kEncryption1, 0xFF00FF00u);
  PutU8(p + hdr::kSortOrder, sort_id);
  PutU8(p + hdr::kFileVersion, spec.version_byte);
  PutU16LE(p + 0x3E, 0x0F1F);
  PutU16LE(p + hdr::kHeaderUsed, static_cast<uint16_t>(end));
  PutU16LE(p + 0x56, 0x0020);
  PutU16LE(p + 0x58, static_cast<uint16_t>(0x0100 | spec.version_byte));
  PutU16LE(p + 0x5A, static_cast<uint16_t>(0x0100 | spec.version_byte));
  PutU32LE(p + hdr::kUpdateTime, static_cast<uint32_t>(std::time(nullptr)));
  PutU16LE(p + 0x64, static_cast<uint16_t>(n + 1));
  PutU16LE(p + 0x66, static_cast<uint16_t>(ids_at - 0x58));
  PutU16LE(p + hdr::kCodePage, spec.code_page);
  PutU16LE(p + 0x6C, 0x0101);
  PutU16LE(p + 0x6E, static_cast<uint16_t>(sort_at - 0x58));
  PutU16LE(p + hdr::kChangeCount3, 1);
  for (size_t i = 0; i < n; ++i) {
    PutU8(p + base + 2 * i, static_cast<uint8_t>(spec.fields[i].type));
    PutU8(p + base + 2 * i + 1, layout.sizes[i]);
  }
  PutName(&h, base + 6 * n + 4, BaseName(path), slot);
  size_t at = names_at;
  for (const auto& nm : names) {
    h.replace(at, nm.size(), nm);
    at += nm.size() + 1;
  }
  for (size_t i = 0; i < n; ++i) PutU16LE(h.data() + ids_at + 2 * i, static_cast<uint16_t>(i + 1));
  h.replace(sort_at, sort_name.size(), sort_name);

  FileSystem* fs = FileSystem::Default();
  s = WriteWhole(fs, path, h);
  if (!s.ok()) return s;

  // Companions left from an earlier table of this name would be read as ours.
  for (const char* ext : {"MB", "PX"}) {
    std::string old = fs->FindSibling(path, ext);
    if (!old.empty()) fs->Remove(old);
  }
  if (layout.has_blobs) {
    s = WriteWhole(fs, Sibling(path, ".MB"), EmptyMbHeader());
    if (!s.ok()) return s;
  }
  if (spec.key_fields > 0) {
    const size_t k = spec.key_fields;
    std::string x(kHeaderSize, '\0');
    char* q = x.data();
    PutU16LE(q + hdr::kRecordSize, static_cast<uint16_t>(layout.key_size + 6));
    PutU16LE(q + hdr::kHeaderSize, kHeaderSize);
    PutU8(q + hdr::kFileType, 1);
    PutU8(q + hdr::kBlockSizeCode, static_cast<uint8_t>(spec.block_size / 1024));
    PutU16LE(q + hdr::kNumFields, static_cast<uint16_t>(k));
    PutU8(q + hdr::kSortOrder, sort_id);
    PutU8(q + hdr::kFileVersion, spec.version_byte);
    for (size_t i = 0; i < k; ++i) {
      PutU8(q + 0x58 + 2 * i, static_cast<uint8_t>(spec.fields[i].type));
      PutU8(q + 0x58 + 2 * i + 1, layout.sizes[i]);
    }
    const size_t name_at = 0x58 + 2 * k + 4;
    std::string px_path = Sibling(path, ".PX");
    PutName(&x, name_at, BaseName(px_path), slot);
    PutU16LE(q + hdr::kHeaderUsed, static_cast<uint16_t>(name_at + slot));
    s = WriteWhole(fs, px_path, x);
    if (!s.ok()) return s;
  }
  size_t slash = path.find_last_of('/');
  return fs->SyncDir(slash == std::string::npos ? "." : path.substr(0, slash));
}

}  // namespace paradox
