#include "paradox/journal_reader.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "paradox/coding.h"
#include "paradox/journal_format.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

// A name from the journal as it can be shown in a message.
std::string Printable(const std::string& name) {
  std::string out = "\"";
  for (char c : name.substr(0, 64)) {
    const auto u = static_cast<unsigned char>(c);
    out += u < 0x20 || u == 0x7F ? '?' : c;
  }
  return out + (name.size() > 64 ? "...\"" : "\"");
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return s;
}

}  // namespace

bool JournalReader::Invalid(std::string why) {
  state_ = State::kInvalid;
  problem_ = std::move(why);
  images_.clear();
  return false;
}

Status JournalReader::Open(FileSystem* fs, const std::string& db_path) {
  state_ = State::kNone;
  problem_.clear();
  images_.clear();
  file_.reset();
  const std::string jpath = JournalPath(db_path);
  if (!fs->Exists(jpath)) return Status::OK();
  Status s = fs->Open(jpath, OpenMode::kRead, &file_);
  uint64_t size = 0;
  if (s.ok()) s = file_->Size(&size);
  if (!s.ok()) return s;

  // The mark is written last, once everything else is durable.
  char head[journal::kMagicSize] = {};
  if (size >= journal::kMagicSize) {
    s = file_->ReadAt(0, sizeof head, head);
    if (!s.ok()) return s;
  }
  if (AllZero(head, sizeof head)) {
    state_ = State::kUncommitted;
    return Status::OK();
  }
  if (std::memcmp(head, journal::kMagic, journal::kMagicSize) != 0) {
    Invalid("it does not start with the journal mark");
    return Status::OK();
  }
  if (size < journal::kMagicSize + 4 + journal::kTailSize) {
    Invalid("it is too short");
    return Status::OK();
  }
  char tail[journal::kTailSize];
  s = file_->ReadAt(size - sizeof tail, sizeof tail, tail);
  if (!s.ok()) return s;
  if (std::memcmp(tail + 8, journal::kTrailer, 4) != 0) {
    Invalid("its end mark is missing");
    return Status::OK();
  }
  const uint64_t body_end = size - journal::kTailSize;
  if (!ParseLayout(db_path, body_end, &s)) return s;

  // A change only ever cut a file shorter after saving the bytes it cut,
  // so a longer recorded length than the file and the saved bytes reach is
  // not one a change left.
  const std::string dir = DirName(db_path);
  for (const Image& image : images_) {
    const std::string path = dir + "/" + image.name;
    if (!fs->Exists(path)) {
      Invalid("it names " + image.name + ", which does not exist");
      return Status::OK();
    }
    std::unique_ptr<File> f;
    uint64_t current = 0;
    s = fs->Open(path, OpenMode::kRead, &f);
    if (s.ok()) s = f->Size(&current);
    if (!s.ok()) return s;
    uint64_t reach = current;
    for (const Range& r : image.ranges) reach = std::max(reach, r.offset + r.length);
    if (image.size > reach) {
      Invalid("it gives " + image.name + " a length of " + std::to_string(image.size) +
              " bytes, more than the file or the bytes it holds reach");
      return Status::OK();
    }
  }

  JournalChecksum sum;
  std::string piece;
  for (uint64_t at = 0; at < body_end; at += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kJournalPiece, body_end - at)));
    s = file_->ReadAt(at, piece.size(), piece.data());
    if (!s.ok()) return s;
    sum.Update(piece);
  }
  if (sum.value() != GetU64LE(tail)) {
    Invalid("its checksum does not match its contents");
    return Status::OK();
  }
  state_ = State::kValid;
  return Status::OK();
}

bool JournalReader::ParseLayout(const std::string& db_path, uint64_t body_end, Status* s) {
  uint64_t at = journal::kMagicSize;
  char buf[12];
  // Reads n (<= 12) bytes of layout; false at the end of the body.
  auto take = [&](size_t n) {
    if (body_end - at < n) return false;
    *s = file_->ReadAt(at, n, buf);
    at += n;
    return true;
  };
  if (!take(4)) return Invalid("it ends inside its header");
  if (!s->ok()) return false;
  const uint32_t nfiles = GetU32LE(buf);
  if (nfiles > journal::kMaxFiles) return Invalid("it claims " + std::to_string(nfiles) + " files");
  uint64_t total_ranges = 0;
  std::set<std::string> seen;
  for (uint32_t f = 0; f < nfiles; ++f) {
    Image image;
    if (!take(2)) return Invalid("it ends inside a file entry");
    if (!s->ok()) return false;
    const uint16_t len = GetU16LE(buf);
    if (len == 0 || len > journal::kMaxNameLength || body_end - at < len)
      return Invalid("a file name has an impossible length");
    image.name.resize(len);
    *s = file_->ReadAt(at, len, image.name.data());
    if (!s->ok()) return false;
    at += len;
    if (!IsTableFileName(db_path, image.name))
      return Invalid("it names " + Printable(image.name) + ", which is not a file of this table");
    if (!seen.insert(Upper(image.name)).second)
      return Invalid("it names " + image.name + " twice");
    if (!take(12)) return Invalid("it ends inside the entry of " + image.name);
    if (!s->ok()) return false;
    image.size = GetU64LE(buf);
    const uint32_t nranges = GetU32LE(buf + 8);
    if (image.size > journal::kMaxFileSize)
      return Invalid("it gives " + image.name + " an impossible length");
    total_ranges += nranges;
    if (total_ranges > journal::kMaxRanges) return Invalid("it holds too many ranges");
    for (uint32_t r = 0; r < nranges; ++r) {
      Range range;
      if (!take(12)) return Invalid("it ends inside a range of " + image.name);
      if (!s->ok()) return false;
      range.offset = GetU64LE(buf);
      range.length = GetU32LE(buf + 8);
      range.at = at;
      if (body_end - at < range.length) return Invalid("it ends inside a range of " + image.name);
      if (range.offset > image.size || range.length > image.size - range.offset)
        return Invalid("a range of " + image.name + " lies past the file's length of " +
                       std::to_string(image.size) + " bytes");
      at += range.length;
      image.ranges.push_back(range);
    }
    images_.push_back(std::move(image));
  }
  if (at != body_end) return Invalid("it holds bytes after its last file");
  return true;
}

Status JournalReader::ReadRange(const Range& range, uint64_t from, size_t n, char* out) const {
  if (from > range.length || n > range.length - from)
    return Status::InvalidArgument("Read past the end of a journal range");
  return file_->ReadAt(range.at + from, n, out);
}

Status JournalReader::CopyRange(const Range& range, File* to) const {
  std::string piece;
  for (uint64_t done = 0; done < range.length; done += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kJournalPiece, range.length - done)));
    Status s = ReadRange(range, done, piece.size(), piece.data());
    if (s.ok()) s = to->WriteAt(range.offset + done, piece);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

}  // namespace paradox
