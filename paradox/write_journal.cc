#include "paradox/write_journal.h"

#include <algorithm>
#include <map>
#include <memory>

#include "paradox/coding.h"

namespace paradox {

namespace {

constexpr char kMagic[] = "LVJ1";
constexpr char kTrailer[] = "END!";

uint64_t Fnv1a(const std::string& s, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<uint8_t>(s[i]);
    h *= 1099511628211ull;
  }
  return h;
}

void PutU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
uint64_t GetU64(const char* p) {
  return GetU32LE(p) | (uint64_t{GetU32LE(p + 4)} << 32);
}

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}
std::string BaseOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Range {
  uint64_t offset;
  std::string bytes;
};
struct FileRecord {
  std::string name;
  uint64_t size;
  std::vector<Range> ranges;
};

// Parses a complete journal; false when it is torn or not ours.
bool ParseJournal(const std::string& j, std::vector<FileRecord>* files) {
  if (j.size() < 4 + 4 + 8 + 4 || j.compare(0, 4, kMagic) != 0) return false;
  if (j.compare(j.size() - 4, 4, kTrailer) != 0) return false;
  const size_t body = j.size() - 12;
  if (GetU64(j.data() + body) != Fnv1a(j, body)) return false;
  size_t at = 4;
  auto need = [&](size_t n) { return at + n <= body; };
  if (!need(4)) return false;
  uint32_t nfiles = GetU32LE(j.data() + at);
  at += 4;
  for (uint32_t f = 0; f < nfiles; ++f) {
    FileRecord rec;
    if (!need(2)) return false;
    uint16_t len = GetU16LE(j.data() + at);
    at += 2;
    if (!need(len + 12)) return false;
    rec.name = j.substr(at, len);
    at += len;
    rec.size = GetU64(j.data() + at);
    at += 8;
    uint32_t nranges = GetU32LE(j.data() + at);
    at += 4;
    for (uint32_t r = 0; r < nranges; ++r) {
      if (!need(12)) return false;
      Range range;
      range.offset = GetU64(j.data() + at);
      uint32_t n = GetU32LE(j.data() + at + 8);
      at += 12;
      if (!need(n)) return false;
      range.bytes = j.substr(at, n);
      at += n;
      rec.ranges.push_back(std::move(range));
    }
    files->push_back(std::move(rec));
  }
  return at == body;
}

}  // namespace

std::string JournalPath(const std::string& db_path) { return db_path + "-journal"; }

WriteBatch::WriteBatch(FileSystem* fs, std::string db_path)
    : fs_(fs), db_path_(std::move(db_path)) {}

void WriteBatch::Write(File* file, const std::string& path, uint64_t offset, std::string data) {
  ops_.push_back({file, path, false, offset, std::move(data)});
}

void WriteBatch::Resize(File* file, const std::string& path, uint64_t size) {
  ops_.push_back({file, path, true, size, {}});
}

Status WriteBatch::BuildJournal(std::string* out) const {
  std::vector<std::string> order;
  std::map<std::string, FileRecord> files;
  for (const Op& op : ops_) {
    auto it = files.find(op.path);
    if (it == files.end()) {
      FileRecord rec;
      rec.name = BaseOf(op.path);
      Status s = op.file->Size(&rec.size);
      if (!s.ok()) return s;
      it = files.emplace(op.path, std::move(rec)).first;
      order.push_back(op.path);
    }
    FileRecord& rec = it->second;
    uint64_t from = op.offset;
    uint64_t to = op.resize ? rec.size : op.offset + op.data.size();
    to = std::min(to, rec.size);
    if (from >= to) continue;
    Range r;
    r.offset = from;
    r.bytes.resize(to - from);
    Status s = op.file->ReadAt(from, r.bytes.size(), r.bytes.data());
    if (!s.ok()) return s;
    rec.ranges.push_back(std::move(r));
  }
  std::string j(kMagic, 4);
  PutU32(&j, static_cast<uint32_t>(order.size()));
  for (const auto& path : order) {
    const FileRecord& rec = files[path];
    j.push_back(static_cast<char>(rec.name.size() & 0xFF));
    j.push_back(static_cast<char>(rec.name.size() >> 8));
    j += rec.name;
    PutU64(&j, rec.size);
    PutU32(&j, static_cast<uint32_t>(rec.ranges.size()));
    for (const Range& r : rec.ranges) {
      PutU64(&j, r.offset);
      PutU32(&j, static_cast<uint32_t>(r.bytes.size()));
      j += r.bytes;
    }
  }
  PutU64(&j, Fnv1a(j, j.size()));
  j += kTrailer;
  *out = std::move(j);
  return Status::OK();
}

Status WriteBatch::Commit() {
  if (ops_.empty()) return Status::OK();
  std::string journal;
  Status s = BuildJournal(&journal);
  if (!s.ok()) return s;
  const std::string jpath = JournalPath(db_path_);
  {
    std::unique_ptr<File> jf;
    s = fs_->Open(jpath, OpenMode::kCreate, &jf);
    if (s.ok()) s = jf->WriteAt(0, journal);
    if (s.ok()) s = jf->Sync();
    if (s.ok()) s = fs_->SyncDir(DirOf(jpath));
    if (!s.ok()) {
      fs_->Remove(jpath);
      return s;
    }
  }
  std::vector<File*> touched;
  for (const Op& op : ops_) {
    s = op.resize ? op.file->Truncate(op.offset) : op.file->WriteAt(op.offset, op.data);
    if (!s.ok()) break;
    if (std::find(touched.begin(), touched.end(), op.file) == touched.end())
      touched.push_back(op.file);
  }
  for (File* f : touched) {
    if (!s.ok()) break;
    s = f->Sync();
  }
  if (!s.ok()) {
    // Put back what we can now; the journal stays for the next open if not.
    bool recovered = false;
    RecoverInterruptedWrite(fs_, db_path_, &recovered);
    return s;
  }
  s = fs_->Remove(jpath);
  if (s.ok()) s = fs_->SyncDir(DirOf(jpath));
  return s;
}

Status RecoverInterruptedWrite(FileSystem* fs, const std::string& db_path, bool* recovered) {
  *recovered = false;
  const std::string jpath = JournalPath(db_path);
  if (!fs->Exists(jpath)) return Status::OK();
  std::string j;
  {
    std::unique_ptr<File> jf;
    Status s = fs->Open(jpath, OpenMode::kRead, &jf);
    if (!s.ok()) return s;
    uint64_t size = 0;
    s = jf->Size(&size);
    if (!s.ok()) return s;
    j.resize(size);
    if (size > 0) s = jf->ReadAt(0, size, j.data());
    if (!s.ok()) return s;
  }
  std::vector<FileRecord> files;
  if (ParseJournal(j, &files)) {
    // A complete journal: the batch may have been partly applied.
    const std::string dir = DirOf(db_path);
    for (const FileRecord& rec : files) {
      std::unique_ptr<File> f;
      Status s = fs->Open(dir + "/" + rec.name, OpenMode::kReadWrite, &f);
      if (!s.ok()) return s;
      for (const Range& r : rec.ranges) {
        s = f->WriteAt(r.offset, r.bytes);
        if (!s.ok()) return s;
      }
      s = f->Truncate(rec.size);
      if (s.ok()) s = f->Sync();
      if (!s.ok()) return s;
    }
    *recovered = true;
  }
  // A torn journal was never followed by writes to the table.
  Status s = fs->Remove(jpath);
  if (s.ok()) s = fs->SyncDir(DirOf(jpath));
  return s;
}

}  // namespace paradox
