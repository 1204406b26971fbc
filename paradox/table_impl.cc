// Opening a table and reading records, values and BLOBs.
#include "paradox/table_impl.h"

#include <algorithm>
#include <cstring>

#include "paradox/codepage_choice.h"
#include "paradox/coding.h"
#include "paradox/protected_file.h"
#include "paradox/read_window_file.h"
#include "paradox/replace_files.h"
#include "paradox/status_util.h"
#include "paradox/table_files.h"
#include "paradox/table_password.h"
#include "paradox/utf8.h"
#include "paradox/value_codec.h"
#include "paradox/write_journal.h"
#include "paradox/write_refusal.h"

namespace paradox {

Table::~Table() = default;

Status Table::Open(const std::string& path, const OpenOptions& options,
                   std::unique_ptr<Table>* table) {
  std::unique_ptr<TableImpl> impl;
  Status s = TableImpl::Open(FileSystem::Default(), path, options, &impl);
  if (s.ok()) *table = std::move(impl);
  return s;
}

Status Table::Describe(const std::string& path, const OpenOptions& options, TableInfo* info,
                       std::vector<Field>* fields) {
  std::unique_ptr<TableImpl> impl;
  Status s = TableImpl::Describe(FileSystem::Default(), path, options, &impl);
  if (!s.ok()) return s;
  *info = impl->info();
  *fields = impl->fields();
  return Status::OK();
}

TableImpl::~TableImpl() = default;

namespace {
Status LockedOr(const Status& s, const std::string& path) {
  if (!s.IsLocked()) return s;
  std::string name = BaseName(path);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return Status::Locked("Table " + name + " is locked by another program");
}
// A journal seen while another program holds the table is most often that
// of a change under way, removed when it ends: waited for as a reader.
bool JournalOfChangeUnderWay(FileSystem* fs, const std::string& path) {
  std::unique_ptr<FileLock> reader;
  const std::string jpath = JournalPath(path);
  return fs->Lock(path, LockKind::kShared, &reader).ok() && !fs->Exists(jpath) && !fs->IsLink(jpath);
}

// A change cut short (crash, full disk) is rolled back before the table is
// read, when this program can have the table alone; otherwise the journal
// is only looked at: a valid one is ReadOnly, or with `pending` given
// handed back to be read through. An invalid journal is left alone and
// `*refused` says why.
Status SettleJournal(FileSystem* fs, const std::string& path, Status* refused,
                     std::shared_ptr<const JournalReader>* pending) {
  const std::string jpath = JournalPath(path);
  if (!fs->Exists(jpath) && !fs->IsLink(jpath)) return Status::OK();
  std::unique_ptr<FileLock> recovery_lock;
  Status s = fs->Lock(path, LockKind::kExclusive, &recovery_lock);
  if (s.IsLocked() && JournalOfChangeUnderWay(fs, path)) return Status::OK();
  JournalOutcome outcome;
  if (s.IsReadOnly() || (pending != nullptr && s.IsLocked())) {
    // Without write access to the .DB nothing can be undone here; under a
    // reader's lock the journal is only looked at.
    s = fs->Lock(path, LockKind::kShared, &recovery_lock);
    if (s.ok()) s = InspectInterruptedWrite(fs, path, &outcome, pending);
  } else if (s.ok()) {
    s = RecoverInterruptedWrite(fs, path, &outcome);
    // A named file or the folder cannot be written.
    if (s.IsReadOnly() && pending != nullptr) s = InspectInterruptedWrite(fs, path, &outcome, pending);
  }
  if (!s.ok()) return LockedOr(s, path);
  // Not ours to apply or remove: the table is read as it is, not changed.
  if (outcome.state == JournalReader::State::kInvalid)
    *refused = Status::Corruption(InvalidJournalMessage(path, outcome.problem));
  return Status::OK();
}
}  // namespace

Status TableImpl::Open(FileSystem* fs, const std::string& given, const OpenOptions& options,
                       std::unique_ptr<TableImpl>* table) {
  // The name in any letter case; every file name below derives from the real one.
  const std::string path = FindTableDb(fs, given);
  std::unique_ptr<TableImpl> t(new TableImpl(fs, path, options));
  if (!fs->Exists(path)) return Status::NotFound("Table file " + BaseName(path) + " is missing");
  // A replacement of the files cut short is settled before the .DB is
  // opened, as it may put another .DB in place.
  Status s = SettleReplacementAtOpen(fs, path, &t->refused_);
  if (!s.ok()) return LockedOr(s, path);

  bool writable = options.writable && fs->CanWrite(path);
  s = fs->Open(path, writable ? OpenMode::kReadWrite : OpenMode::kRead, &t->db_file_);
  if (!s.ok() && writable) {
    writable = false;
    s = fs->Open(path, OpenMode::kRead, &t->db_file_);
  }
  if (!s.ok()) return s;
  t->WrapDbFileInWindow();
  s = SettleJournal(fs, path, &t->refused_, nullptr);
  if (!s.ok()) return s;
  // One writer at a time; readers share the data lock, which keeps every
  // change out while they have the table open. A writer reads without it:
  // nobody else can change the files while it holds the writer lock.
  s = fs->Lock(path, writable ? LockKind::kWriter : LockKind::kShared, &t->lock_);
  if (!s.ok()) return LockedOr(s, path);
  t->writable_ = writable;
  s = t->Load();
  if (!s.ok()) return s;
  if (t->header_.write_protected != 0) t->writable_ = false;
  if (options.writable) {
    Status links = LinkRefusal(fs, path, t->header_.num_fields);
    // Before any other refusal: whatever else is wrong, this is the danger.
    if (!links.ok()) {
      t->writable_ = false;
      t->refused_ = links;
    }
  }
  if (t->writable_ && t->blob_file_ != nullptr && !fs->CanWrite(t->mb_path_)) {
    t->writable_ = false;
  }
  if (writable && !t->writable_) {
    // Read-only after all: a reader, leaving the writer lock to others.
    std::unique_ptr<FileLock> shared;
    s = fs->Lock(path, LockKind::kShared, &shared);
    if (!s.ok()) return LockedOr(s, path);
    t->lock_ = std::move(shared);
  }
  *table = std::move(t);
  return Status::OK();
}

Status TableImpl::Describe(FileSystem* fs, const std::string& given, const OpenOptions& options,
                           std::unique_ptr<TableImpl>* table) {
  // The name in any letter case; every file name below derives from the real one.
  const std::string path = FindTableDb(fs, given);
  std::unique_ptr<TableImpl> t(new TableImpl(fs, path, options));
  if (!fs->Exists(path)) return Status::NotFound("Table file " + BaseName(path) + " is missing");
  // The header as every other command sees it: a half-made one (a protect
  // cut short) is rolled back first, or read through the journal by a
  // program that cannot write.
  Status s = SettleReplacementAtOpen(fs, path, &t->refused_);
  if (!s.ok()) return LockedOr(s, path);
  std::shared_ptr<const JournalReader> pending;
  s = SettleJournal(fs, path, &t->refused_, &pending);
  if (!s.ok()) return s;
  s = fs->Open(path, OpenMode::kRead, &t->db_file_);
  if (!s.ok()) return s;
  s = fs->Lock(path, LockKind::kShared, &t->lock_);
  if (!s.ok()) return LockedOr(s, path);
  if (pending) ReadThroughJournal(std::move(pending), BaseName(path), &t->db_file_);
  s = t->LoadHeader();
  if (!s.ok()) return s;
  *table = std::move(t);
  return Status::OK();
}

Status TableImpl::Reload() { return Load(); }

Status TableImpl::LockForWrite(std::unique_ptr<FileLock>* lock) const {
  return LockedOr(fs_->Lock(path_, LockKind::kWrite, lock), path_);
}

Status TableImpl::ChangeRefusal() const { return WriteRefusal(refused_, writable_, header_); }

Status TableImpl::LoadHeader() {
  const std::string name = BaseName(path_);
  Status s = db_file_->Size(&db_size_);
  if (!s.ok()) return s;
  // A protected table's header parses like any other; its password is
  // checked by the caller.
  s = ReadHeader(*db_file_, name, &header_);
  if (!s.ok() && !(s.IsEncrypted() && header_.is_data_file())) return s;
  if (!header_.is_data_file()) {
    return Status::NotATable(name + " is an index file, not a table");
  }
  code_page_ = CodePage::Find(ChooseCodePage(header_, options_.code_page));
  BuildFields();
  BuildInfo();
  return Status::OK();
}

// A scan reads the .DB block after block, each block's header and then its
// records: through a window of 128 KiB that costs one system call per
// window instead of two per block. Lone reads (opening, one record) stay as
// they are.
void TableImpl::WrapDbFileInWindow() {
  auto window = std::make_unique<ReadWindowFile>(std::move(db_file_), 0, 128 * 1024);
  db_window_ = window.get();
  db_file_ = std::move(window);
}

Status TableImpl::Load() {
  // A walk of the files as they were is of no use any more, nor an account
  // of their .MB space.
  chain_walk_.reset();
  mb_users_.reset();
  // A failed change may have been rolled back through another handle.
  if (db_window_ != nullptr) db_window_->Drop();
  Status s = LoadHeader();
  if (!s.ok()) return s;
  if (header_.encrypted() && db_file_->stored() == db_file_.get()) {
    s = VerifyTablePassword(header_, *code_page_, path_, options_.password);
    if (!s.ok()) return s;
    db_file_ = ProtectedFile::ForDb(std::move(db_file_), header_);
  }
  s = directory_.Open(*db_file_, db_size_, header_);
  if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
  OpenBlobFile();
  return Status::OK();
}

void TableImpl::WalkChainAhead() {
  // A protected table's blocks read only through its unscrambling file.
  if (!writable_ || !directory_.assumed() || chain_walk_ || db_file_->stored() != db_file_.get())
    return;
  std::unique_ptr<File> own;
  if (!fs_->Open(path_, OpenMode::kRead, &own).ok()) return;
  chain_walk_ = std::make_unique<ChainWalk>(std::move(own), db_size_, header_);
}

void TableImpl::AdoptChainWalk() {
  if (!chain_walk_) return;
  BlockDirectory walked;
  // A failed walk is left to the change's own, which reports it.
  if (chain_walk_->Wait(&walked).ok() && directory_.assumed() &&
      walked.record_count() == directory_.record_count())
    directory_ = std::move(walked);
  chain_walk_.reset();
}

void TableImpl::OpenBlobFile() {
  blob_file_.reset();
  mb_status_ = Status::OK();
  if (std::none_of(fields_.begin(), fields_.end(), [](const Field& f) { return f.is_blob(); })) {
    return;
  }
  const std::string name = BaseName(path_);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const bool lower = dot != std::string::npos && dot + 1 < name.size() &&
                     name[dot + 1] >= 'a' && name[dot + 1] <= 'z';
  const std::string mb_name = stem + (lower ? ".mb" : ".MB");
  mb_path_ = fs_->FindSibling(path_, "MB");
  if (mb_path_.empty()) {
    // The table stays readable; only its BLOB values fail.
    mb_status_ = Status::NotFound("BLOB file " + mb_name + " is missing");
    return;
  }
  std::unique_ptr<File> file;
  Status s = fs_->Open(mb_path_, writable_ ? OpenMode::kReadWrite : OpenMode::kRead, &file);
  if (!s.ok() && writable_) s = fs_->Open(mb_path_, OpenMode::kRead, &file);
  uint64_t size = 0;
  if (s.ok()) s = file->Size(&size);
  if (!s.ok()) {
    mb_status_ = s;
    return;
  }
  if (header_.encrypted()) file = ProtectedFile::ForMb(std::move(file), StoredCheckValue(header_));
  blob_file_ = std::make_unique<BlobFile>(std::move(file), size, BaseName(mb_path_));
}

void TableImpl::BuildFields() {
  fields_.clear();
  folded_names_.clear();
  uint32_t offset = 0;
  for (size_t i = 0; i < header_.field_descriptors.size(); ++i) {
    const FieldDescriptor& d = header_.field_descriptors[i];
    Field f;
    f.type = static_cast<FieldType>(d.type);
    f.size = d.size;
    f.width = f.type == FieldType::kBcd ? 17 : d.size;
    f.offset = offset;
    offset += f.width;
    if (i < header_.field_names.size()) f.raw_name = header_.field_names[i];
    f.name = code_page_->ToUtf8(f.raw_name);
    folded_names_.push_back(FoldUtf8(f.name));
    fields_.push_back(std::move(f));
  }
}

void TableImpl::BuildInfo() {
  info_ = TableInfo();
  info_.version_byte = header_.file_version;
  info_.version = header_.version_name();
  info_.file_type = header_.file_type;
  info_.keyed = header_.keyed();
  info_.key_fields = header_.key_fields;
  info_.code_page = header_.code_page;
  info_.used_code_page = code_page_->number();
  info_.sort_order = header_.sort_order;
  info_.sort_order_name = header_.sort_order_name;
  info_.block_size = header_.block_size();
  info_.header_size = header_.header_size;
  info_.record_size = header_.record_size;
  // As stored; record_count() is what the block chain holds.
  info_.num_records = header_.num_records;
  info_.encrypted = header_.encrypted();
  info_.write_protected = header_.write_protected != 0;
  info_.table_name = code_page_->ToUtf8(header_.table_name);
}

int TableImpl::FieldIndex(std::string_view utf8_name) const {
  const std::string wanted = FoldUtf8(utf8_name);
  for (size_t i = 0; i < folded_names_.size(); ++i) {
    if (folded_names_[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

Status TableImpl::ReadRecord(uint64_t index, std::string* record) const {
  return ReadRecords(index, 1, record);
}

Status TableImpl::ReadRecords(uint64_t first, uint64_t count, std::string* records) const {
  const uint64_t total = directory_.record_count();
  if (first > total || count > total - first) {
    const uint64_t bad = first >= total ? first : total;
    return Status::InvalidArgument("Record " + std::to_string(bad) + " does not exist (" +
                                   BaseName(path_) + " has " + std::to_string(total) + " records)");
  }
  const uint32_t size = header_.record_size;
  records->resize(static_cast<size_t>(count * size));
  if (count == 0) return Status::OK();
  // The chain of a packed table is checked block by block as it is read; a
  // check that fails replaces it by the walked chain, and the read starts
  // over on that.
  const bool assumed = directory_.assumed();
  size_t entry;
  uint32_t slot;
  Status s = directory_.Locate(first, &entry, &slot);
  if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
  char* out = records->data();
  for (uint64_t left = count; left > 0; slot = 0) {
    BlockEntry e;
    s = directory_.Entry(entry++, &e);
    if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
    if (assumed && !directory_.assumed()) return ReadRecords(first, count, records);
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, e.count - slot));
    if (n == 0) continue;  // an empty block of the chain
    const uint64_t off = header_.block_offset(e.block) + 6 + uint64_t{slot} * size;
    // Every block of the chain lay inside the file when it was opened; a
    // file cut since then fails here rather than reading as zeros.
    s = db_file_->ReadAt(off, size_t{n} * size, out);
    if (!s.ok()) return s;
    out += size_t{n} * size;
    left -= n;
  }
  return Status::OK();
}

Status TableImpl::FieldBytes(std::string_view record, int field, std::string_view* raw) const {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) {
    return Status::InvalidArgument("Field number " + std::to_string(field) + " does not exist");
  }
  if (record.size() != header_.record_size) {
    return Status::InvalidArgument("Record has " + std::to_string(record.size()) +
                                   " bytes, the table's records have " +
                                   std::to_string(header_.record_size));
  }
  const Field& f = fields_[field];
  *raw = record.substr(f.offset, f.width);
  return Status::OK();
}

Status TableImpl::DecodeValue(std::string_view record, int field, Value* value) const {
  std::string_view raw;
  Status s = FieldBytes(record, field, &raw);
  if (!s.ok()) return s;
  return DecodeField(fields_[field], raw, value);
}

Status TableImpl::DecodeValue(std::string_view record, int field, ValueView* value) const {
  std::string_view raw;
  Status s = FieldBytes(record, field, &raw);
  if (!s.ok()) return s;
  return DecodeField(fields_[field], raw, value);
}

Status TableImpl::BlobValueOf(std::string_view record, int field, BlobDescriptor* d,
                              std::string_view* inline_bytes) const {
  if (field < 0 || static_cast<size_t>(field) >= fields_.size()) {
    return Status::InvalidArgument("Field number " + std::to_string(field) + " does not exist");
  }
  const Field& f = fields_[field];
  if (!f.is_blob()) return Status::InvalidArgument("Field " + f.name + " is not a BLOB field");
  if (record.size() != header_.record_size) {
    return Status::InvalidArgument("Record has " + std::to_string(record.size()) +
                                   " bytes, the table's records have " +
                                   std::to_string(header_.record_size));
  }
  const char* raw = record.data() + f.offset;
  *d = BlobDescriptor();
  *inline_bytes = {};
  if (AllZero(raw, f.width)) return Status::OK();  // NULL
  *d = ParseBlobDescriptor(raw, f.width);
  if (d->in_leader()) {
    if (d->length > f.leader_size()) {
      return Status::Corruption("Field " + f.name + ": value of " + std::to_string(d->length) +
                                " bytes has no BLOB file reference and does not fit its " +
                                std::to_string(f.leader_size()) + "-byte leader");
    }
    *inline_bytes = std::string_view(raw, d->length);
    return Status::OK();
  }
  if (blob_file_ == nullptr) return mb_status_;
  return Status::OK();
}

Status TableImpl::ReadBlob(std::string_view record, int field, std::string* bytes) const {
  bytes->clear();
  BlobDescriptor d;
  std::string_view inline_bytes;
  Status s = BlobValueOf(record, field, &d, &inline_bytes);
  if (!s.ok() || d.in_leader()) {
    bytes->assign(inline_bytes);
    return s;
  }
  return blob_file_->Read(d, bytes);
}

Status TableImpl::ReadBlobTo(std::string_view record, int field, const ValueSink& sink) const {
  BlobDescriptor d;
  std::string_view inline_bytes;
  Status s = BlobValueOf(record, field, &d, &inline_bytes);
  if (!s.ok()) return s;
  if (d.in_leader()) return inline_bytes.empty() ? Status::OK() : sink(inline_bytes);
  return blob_file_->ReadTo(d, sink);
}

Status TableImpl::ReadBlobRange(std::string_view record, int field, uint64_t offset, size_t n,
                                std::string* bytes) const {
  bytes->clear();
  BlobDescriptor d;
  std::string_view inline_bytes;
  Status s = BlobValueOf(record, field, &d, &inline_bytes);
  if (!s.ok()) return s;
  if (!d.in_leader()) return blob_file_->ReadRange(d, offset, n, bytes);
  if (offset < inline_bytes.size()) bytes->assign(inline_bytes.substr(static_cast<size_t>(offset), n));
  return Status::OK();
}

}  // namespace paradox
