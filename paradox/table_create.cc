// Creating an empty table: .DB, plus .MB when it has BLOB fields and .PX
// when it is keyed. The header follows the shape the vendor engine writes
// for an empty table (0 records, no blocks, file = header only).
#include <ctime>
#include <set>

#include "paradox/codepage.h"
#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/index_rebuild.h"
#include "paradox/mb_layout.h"
#include "paradox/replace_files.h"
#include "paradox/replace_manifest.h"
#include "paradox/status_util.h"
#include "paradox/paradox_table.h"
#include "paradox/table_files.h"
#include "paradox/utf8.h"
#include "paradox/write_refusal.h"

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
// Returns whether the code page has a driver of its own.
bool SortOrderFor(uint16_t code_page, uint8_t* id, std::string* name) {
  switch (code_page) {
    case 1252: *id = 0x62; *name = "ANSIINTL"; return true;
    case 936: *id = 0x03; *name = "china"; return true;
    default: *id = 0x00; *name = "ascii"; return false;
  }
}

// `name` with its ASCII control characters shown as '?', for messages.
std::string Printable(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return name;
}

// A field name as its bytes in the table's code page. `cp` is null for a
// code page the engine has no character table for (936, a double-byte
// page): such names must be ASCII, which every such page shares.
Status EncodeName(const CodePage* cp, uint16_t code_page, const std::string& name,
                  std::string* raw) {
  size_t pos = 0;
  char32_t c = 0;
  while (pos < name.size()) {
    if (!NextUtf8(name, &pos, &c))
      return Status::InvalidArgument("Field name " + Printable(name) + " is not UTF-8");
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      return Status::InvalidArgument("Field name " + Printable(name) + " contains a control character");
    if (cp == nullptr && c >= 0x80)
      return Status::NotSupported("Field name " + name + ": only ASCII names can be written in code page " +
                                  std::to_string(code_page));
  }
  if (cp == nullptr) {
    *raw = name;
    return Status::OK();
  }
  return cp->FromUtf8(name, raw);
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

// The .DB's header, which is the whole of an empty .DB.
std::string DbHeader(const TableSpec& spec, const Layout& layout, const std::vector<std::string>& names,
                     uint8_t sort_id, const std::string& sort_name, const std::string& file_name,
                     Status* status) {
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
  if (end > kHeaderSize) {
    *status = Status::NotSupported("Too many fields for one header");
    return "";
  }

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
  PutName(&h, base + 6 * n + 4, file_name, slot);
  size_t at = names_at;
  for (const auto& nm : names) {
    h.replace(at, nm.size(), nm);
    at += nm.size() + 1;
  }
  for (size_t i = 0; i < n; ++i) PutU16LE(h.data() + ids_at + 2 * i, static_cast<uint16_t>(i + 1));
  h.replace(sort_at, sort_name.size(), sort_name);
  return h;
}

}  // namespace

Status CreateTable(const std::string& path, const TableSpec& spec, IfExists if_exists) {
  return CreateTable(FileSystem::Default(), path, spec, if_exists);
}

Status CreateTable(FileSystem* fs, const std::string& path, const TableSpec& spec,
                   IfExists if_exists) {
  Layout layout;
  Status s = Validate(spec, &layout);
  if (!s.ok()) return s;
  uint8_t sort_id = 0;
  std::string sort_name;
  const bool own_driver = SortOrderFor(spec.code_page, &sort_id, &sort_name);
  const CodePage* cp = CodePage::Find(spec.code_page);
  if (cp == nullptr && !own_driver)
    return Status::NotSupported("Code page " + std::to_string(spec.code_page) + " is not known");
  std::vector<std::string> names;
  std::set<std::string> folded;
  for (const auto& f : spec.fields) {
    std::string raw;
    s = EncodeName(cp, spec.code_page, f.name, &raw);
    if (!s.ok()) return s;
    if (raw.size() > 25) return Status::InvalidArgument("Field name " + f.name + " is too long");
    // Fields are found by name in any letter case, as the name reads back.
    if (!folded.insert(FoldUtf8(cp != nullptr ? cp->ToUtf8(raw) : raw)).second)
      return Status::InvalidArgument("Field name " + f.name + " is used twice (letter case aside)");
    names.push_back(raw);
  }

  std::vector<std::string> old_files = FindTableFiles(fs, path);
  if (!old_files.empty() && if_exists == IfExists::kRefuse)
    return Status::InvalidArgument("Table " + TableName(path) + " already exists");
  // The new files take the spelling of the old ones they replace, so that
  // no two spellings of one file are left side by side.
  auto final_path = [&](const std::string& wanted) {
    for (const std::string& old : old_files)
      if (old.size() == wanted.size() && FoldUtf8(old) == FoldUtf8(wanted)) return old;
    return wanted;
  };
  std::string db_path = final_path(path);
  s = LinkRefusal(fs, db_path, 255);
  if (!s.ok()) return s;
  auto present = [fs](const std::string& p) { return fs->Exists(p) || fs->IsLink(p); };
  // The old table's lock; with no old .DB, that of a new one another
  // program may be putting in place.
  std::unique_ptr<FileLock> lock;
  const std::string lock_path = present(db_path) ? db_path : TemporaryPath(db_path);
  if (present(lock_path)) {
    s = fs->Lock(lock_path, LockKind::kExclusive, &lock);
    if (s.IsLocked()) return Status::Locked("Table " + TableName(db_path) + " is locked by another program");
    if (!s.ok()) return s;
  }
  // An earlier replacement cut short is finished or undone first.
  if (present(ReplacementPath(db_path))) {
    ReplacementOutcome outcome;
    s = RecoverReplacement(fs, db_path, &outcome);
    if (s.ok()) s = ReplacementRefusal(db_path, outcome);
    if (!s.ok()) return s;
    old_files = FindTableFiles(fs, path);
    if (!old_files.empty() && if_exists == IfExists::kRefuse)
      return Status::InvalidArgument("Table " + TableName(path) + " already exists");
    db_path = final_path(path);
  }

  std::vector<NewFile> files;
  files.push_back({db_path, DbHeader(spec, layout, names, sort_id, sort_name, BaseName(db_path), &s)});
  if (!s.ok()) return s;
  if (layout.has_blobs) files.push_back({final_path(Sibling(db_path, ".MB")), EmptyMbHeader()});
  if (spec.key_fields > 0) {
    const std::string px_path = final_path(Sibling(db_path, ".PX"));
    std::vector<FieldDescriptor> key;
    for (size_t i = 0; i < spec.key_fields; ++i)
      key.push_back({static_cast<uint8_t>(spec.fields[i].type), layout.sizes[i]});
    files.push_back({px_path, EmptyPrimaryIndexHeader(spec.version_byte, spec.block_size, sort_id, key,
                                                      layout.key_size, BaseName(px_path))});
  }
  return ReplaceTableFiles(fs, files, old_files);
}

}  // namespace paradox
