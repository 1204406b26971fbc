/*
 * Reads a table's write journal, decides whether it may be rolled back, and can present a table
 * file as it was before the change. Open checks the mark, layout, trailer and checksum, then an
 * after-record if there is one, and last the table's files as they now stand. Read failures come
 * back as a Status, while a journal that cannot be used is reported through the state and a
 * problem text. ReadRange and CopyRange fetch saved bytes from the open journal file, and
 * ReadThroughJournal wraps a table file so that reads go through them.
 */
#include "paradox/journal_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "paradox/coding.h"
#include "paradox/journal_format.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

// A name from the journal as it can be shown in a message.
std::string Printable(const std::string& name) {
  // Shows at most 64 bytes of the name and turns control characters into question marks, so a
  // damaged name cannot upset the message.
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

// Returns false so that a parser can refuse and leave in one statement. The parsed lists are
// cleared, so an invalid journal exposes no half-read images. The Status is left alone: a caller
// that sees false must look at it to tell a refusal from a failed read.
bool JournalReader::Invalid(std::string why) {
  state_ = State::kInvalid;
  problem_ = std::move(why);
  images_.clear();
  after_.clear();
  has_after_ = undone_ = false;
  return false;
}

// An OK status means only that a verdict was reached, which is in the state. After a failed read
// the state is still kNone, as if there were no journal, so the status has to be checked first.
Status JournalReader::Open(FileSystem* fs, const std::string& db_path) {
  state_ = State::kNone;
  problem_.clear();
  images_.clear();
  after_.clear();
  has_after_ = undone_ = false;
  before_end_ = 0;
  file_.reset();
  const std::string jpath = JournalPath(db_path);
  // Never followed: a link would make any file this table's journal.
  if (fs->IsLink(jpath)) {
    Invalid("it is a symbolic link");
    return Status::OK();
  }
  if (!fs->Exists(jpath)) return Status::OK();
  Status s = fs->Open(jpath, OpenMode::kRead, &file_);
  uint64_t size = 0;
  if (s.ok()) s = file_->Size(&size);
  if (!s.ok()) return s;

  // The mark is written last, once everything else is durable.
  char head[journal::kMagicSize] = {};
  // A file too short for the mark leaves `head` zeroed and so counts as uncommitted, like one
  // whose mark was not yet written.
  if (size >= journal::kMagicSize) {
    s = file_->ReadAt(0, sizeof head, head);
    if (!s.ok()) return s;
  }
  if (AllZero(head, sizeof head)) {
    state_ = State::kUncommitted;
    return Status::OK();
  }
  const bool v1 = std::memcmp(head, journal::kMagicV1, journal::kMagicSize) == 0;
  if (!v1 && std::memcmp(head, journal::kMagic, journal::kMagicSize) != 0) {
    Invalid("it does not start with the journal mark");
    return Status::OK();
  }
  // The least is 4 bytes of mark, 4 of file count and 12 of tail, 20 in all. This also keeps the
  // subtraction of the tail size below from wrapping.
  if (size < journal::kMagicSize + 4 + journal::kTailSize) {
    Invalid("it is too short");
    return Status::OK();
  }
  // An old journal ends with its before-part; a new one may go on with
  // the after-record.
  uint64_t body_end = 0;
  // The limit leaves room for the tail, so reading 12 bytes at `body_end` stays within the size
  // measured above. On false, `s` holds the read error, or is OK when the layout was refused.
  if (!ParseLayout(db_path, size - journal::kTailSize, !v1, &body_end, &s)) return s;
  if (v1 && body_end != size - journal::kTailSize) {
    Invalid("it holds bytes after its last file");
    return Status::OK();
  }
  char tail[journal::kTailSize];
  s = file_->ReadAt(body_end, sizeof tail, tail);
  if (!s.ok()) return s;
  if (std::memcmp(tail + 8, journal::kTrailer, 4) != 0) {
    Invalid("its end mark is missing");
    return Status::OK();
  }
  JournalChecksum sum;
  std::string piece;
  // Read in pieces, since the saved bytes can be large.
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
  before_end_ = body_end + journal::kTailSize;
  if (before_end_ < size) {
    // False with the state not invalid means a torn or foreign after-record. The journal is then
    // judged as that of an interrupted change.
    has_after_ = ParseAfter(before_end_, size, sum.value(), &s);
    if (!s.ok()) return s;
    if (state_ == State::kInvalid) return Status::OK();
  }
  if (!CheckFiles(fs, db_path, &s)) return s;
  state_ = State::kValid;
  return Status::OK();
}

// Walks the before-part and records where the saved bytes lie without reading them. It runs before
// the checksum is verified, so counts and lengths are tested against `limit` and the fixed
// maximums before they are relied on.
bool JournalReader::ParseLayout(const std::string& db_path, uint64_t limit, bool bounded,
                                uint64_t* end, Status* s) {
  uint64_t at = journal::kMagicSize;
  char buf[20];
  // Reads n (<= 20) bytes of layout; false at the limit.
  auto take = [&](size_t n) {
    // `at` does not pass `limit`, so the subtraction cannot wrap, whereas adding `n` to `at` might
    // in principle overflow.
    if (limit - at < n) return false;
    *s = file_->ReadAt(at, n, buf);
    at += n;
    return true;
  };
  if (!take(4)) return Invalid("it ends inside its header");
  // `take` returns true even when the read itself failed, so the status must be checked before
  // `buf` is used.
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
    if (len == 0 || len > journal::kMaxNameLength || limit - at < len)
      return Invalid("a file name has an impossible length");
    image.name.resize(len);
    *s = file_->ReadAt(at, len, image.name.data());
    if (!s->ok()) return false;
    at += len;
    // The name is later joined to the table's folder; requiring the table's own stem and a known
    // extension keeps it from leading to another folder.
    if (!IsTableFileName(db_path, image.name))
      return Invalid("it names " + Printable(image.name) + ", which is not a file of this table");
    // Compared without regard to ASCII case, so that A.DB and a.db count as one file.
    if (!seen.insert(Upper(image.name)).second)
      return Invalid("it names " + image.name + " twice");
    // Length (8), bound (8) and range count (4); the old format has no bound, which leaves 12. The
    // count is last in both, hence the offset of `entry - 4`.
    const size_t entry = bounded ? 20 : 12;
    if (!take(entry)) return Invalid("it ends inside the entry of " + image.name);
    if (!s->ok()) return false;
    image.size = GetU64LE(buf);
    // An old journal has no bound, so the widest one allowed stands in and the tests against it
    // still work.
    image.bound = bounded ? GetU64LE(buf + 8) : journal::kMaxFileSize;
    const uint32_t nranges = GetU32LE(buf + entry - 4);
    if (image.size > journal::kMaxFileSize)
      return Invalid("it gives " + image.name + " an impossible length");
    if (image.bound < image.size || image.bound > journal::kMaxFileSize)
      return Invalid("it gives " + image.name + " an impossible largest length");
    // The limit is for the journal as a whole. The 64-bit sum cannot wrap with at most 1024 counts
    // of 32 bits.
    total_ranges += nranges;
    if (total_ranges > journal::kMaxRanges) return Invalid("it holds too many ranges");
    for (uint32_t r = 0; r < nranges; ++r) {
      Range range;
      if (!take(12)) return Invalid("it ends inside a range of " + image.name);
      if (!s->ok()) return false;
      range.offset = GetU64LE(buf);
      range.length = GetU32LE(buf + 8);
      // Position of the saved bytes in the journal, as opposed to `offset`, their place in the
      // table file.
      range.at = at;
      if (limit - at < range.length) return Invalid("it ends inside a range of " + image.name);
      // Subtracting avoids overflow in offset + length. In a 100-byte file, offset 90 allows a
      // length of 10 but not 11.
      if (range.offset > image.size || range.length > image.size - range.offset)
        return Invalid("a range of " + image.name + " lies past the file's length of " +
                       std::to_string(image.size) + " bytes");
      at += range.length;
      image.ranges.push_back(range);
    }
    images_.push_back(std::move(image));
  }
  *end = at;
  return true;
}

// A false return has two meanings. Until the checksum matches, it means there is no usable
// after-record and the state is untouched. Once it matches, a contradiction makes the whole
// journal invalid, because the record is then known to be complete.
bool JournalReader::ParseAfter(uint64_t from, uint64_t size, uint64_t before_sum, Status* s) {
  // Its largest possible length: it is read whole, so a longer one is
  // torn or not ours.
  const uint64_t most = 8 + uint64_t{journal::kMaxFiles} * 20 +
                        uint64_t{journal::kMaxRanges} * 16 + journal::kTailSize;
  // 8 + 1024 * 20 + 65536 * 16 + 12 comes to 1069076 bytes, small enough to hold in memory.
  if (size - from > most) return false;
  std::string a(static_cast<size_t>(size - from), '\0');
  for (size_t at = 0; at < a.size(); at += kJournalPiece) {
    *s = file_->ReadAt(from + at, std::min(kJournalPiece, a.size() - at), a.data() + at);
    if (!s->ok()) return false;
  }
  // The length test must come first, since the comparisons after it read from both ends of the
  // buffer.
  if (a.size() < 8 + journal::kTailSize ||
      (std::memcmp(a.data(), journal::kAfterMark, journal::kMagicSize) != 0 &&
       std::memcmp(a.data(), journal::kAfterMarkV1, journal::kMagicSize) != 0) ||
      std::memcmp(a.data() + a.size() - 4, journal::kTrailer, 4) != 0)
    return false;
  const size_t body = a.size() - journal::kTailSize;
  // The before-part's checksum goes in first, as in EncodeAfterRecord, so a record left from
  // another journal does not match.
  char tied[8];
  PutU64LE(tied, before_sum);
  JournalChecksum sum;
  sum.Update(std::string_view(tied, 8));
  sum.Update(std::string_view(a).substr(0, body));
  if (sum.value() != GetU64LE(a.data() + body)) return false;
  after_fnv_ = std::memcmp(a.data(), journal::kAfterMarkV1, journal::kMagicSize) == 0;
  // Whole and ours from here on: what it says must hold.
  size_t at = 4;
  auto fits = [&](size_t n) { return body - at >= n; };
  if (GetU32LE(a.data() + at) != images_.size())
    return Invalid("its after-record does not name the same files");
  at += 4;
  uint64_t total_ranges = 0;
  for (const Image& image : images_) {
    JournalAfter after;
    if (!fits(12)) return Invalid("its after-record ends inside the entry of " + image.name);
    after.size = GetU64LE(a.data() + at);
    const uint32_t nranges = GetU32LE(a.data() + at + 8);
    at += 12;
    if (after.size > image.bound)
      return Invalid("its after-record gives " + image.name + " a length past the change's largest");
    total_ranges += nranges;
    // Makes sure the ranges, 16 bytes apiece, and the 8-byte checksum after them are present, so
    // the loop needs no length test of its own. The product is taken in 64 bits so that a large
    // count cannot wrap.
    if (total_ranges > journal::kMaxRanges || !fits(uint64_t{nranges} * 16 + 8))
      return Invalid("its after-record holds too many ranges");
    for (uint32_t r = 0; r < nranges; ++r, at += 16) {
      JournalAfter::Range range{GetU64LE(a.data() + at), GetU64LE(a.data() + at + 8)};
      if (range.offset > after.size || range.length > after.size - range.offset)
        return Invalid("its after-record has a range of " + image.name + " past its length");
      after.ranges.push_back(range);
    }
    after.checksum = GetU64LE(a.data() + at);
    at += 8;
    // Stored in the order of `images_`; CheckFiles pairs the two lists by index.
    after_.push_back(std::move(after));
  }
  if (at != body) return Invalid("its after-record holds bytes after its last file");
  return true;
}

// Compares the journal with the table's files on disk. Without an after-record only the lengths
// can be tested; with one, the files must hold either exactly what the change left or exactly what
// was there before it.
bool JournalReader::CheckFiles(FileSystem* fs, const std::string& db_path, Status* s) {
  const std::string dir = DirName(db_path);
  std::vector<std::unique_ptr<File>> files;
  std::vector<uint64_t> sizes;
  for (const Image& image : images_) {
    const std::string path = dir + "/" + image.name;
    // Rolling back through a link would write wherever it points.
    if (fs->IsLink(path)) return Invalid("it names " + image.name + ", which is a symbolic link");
    if (!fs->Exists(path)) return Invalid("it names " + image.name + ", which does not exist");
    std::unique_ptr<File> f;
    uint64_t current = 0;
    *s = fs->Open(path, OpenMode::kRead, &f);
    if (s->ok()) *s = f->Size(&current);
    if (!s->ok()) return false;
    // A change only ever cut a file shorter after saving the bytes it cut,
    // so a longer recorded length than the file and the saved bytes reach
    // is not one a change left.
    uint64_t reach = current;
    // If a file is now 50 bytes long and was 100, the journal must hold a range that reaches
    // offset 100; otherwise the missing end could not be restored.
    for (const Range& r : image.ranges) reach = std::max(reach, r.offset + r.length);
    if (image.size > reach)
      return Invalid("it gives " + image.name + " a length of " + std::to_string(image.size) +
                     " bytes, more than the file or the bytes it holds reach");
    // Kept open with its length, so the comparisons below use the same handles and sizes.
    files.push_back(std::move(f));
    sizes.push_back(current);
  }
  if (!has_after_) {
    // Cut during the writes: no file can be longer than the change could
    // make it; one that is was written to since.
    for (size_t i = 0; i < images_.size(); ++i)
      if (sizes[i] > images_[i].bound)
        return Invalid(images_[i].name + " is " + std::to_string(sizes[i]) +
                       " bytes long, longer than the interrupted change could make it (" +
                       std::to_string(images_[i].bound) + "), so it was changed since");
    return true;
  }
  // Completed: rolled back only over exactly what the change left, or
  // found already undone.
  std::string why;
  // Stops at the first file that differs; `why` staying empty means the files are as the change
  // left them.
  for (size_t i = 0; i < images_.size() && why.empty(); ++i) {
    *s = DiffersFromAfter(images_[i], after_[i], *files[i], sizes[i], &why);
    if (!s->ok()) return false;
  }
  if (why.empty()) return true;
  bool same = true;
  // Here some file differs from the after-state, so the before-state is tried. It has to hold for
  // the whole table: a mix of restored and changed files is refused below.
  for (size_t i = 0; i < images_.size() && same; ++i) {
    *s = MatchesBefore(images_[i], *files[i], sizes[i], &same);
    if (!s->ok()) return false;
  }
  if (same) {
    // The journal still ends up valid; this flag records that the files already hold the saved
    // bytes.
    undone_ = true;
    return true;
  }
  return Invalid("the table was changed after the change it records (" + why + ")");
}

// A difference is not an error: it is described in `why` and the status stays OK. The length is
// compared first, which spares reading the ranges and keeps the reads inside the file.
Status JournalReader::DiffersFromAfter(const Image& image, const JournalAfter& after,
                                       const File& f, uint64_t size, std::string* why) const {
  if (size != after.size) {
    *why = image.name + " is " + std::to_string(size) + " bytes long, the change left " +
           std::to_string(after.size);
    return Status::OK();
  }
  // The sum must be the kind the record was written with, which its mark told ParseAfter.
  WrittenChecksum sum(after_fnv_);
  std::string piece;
  for (const JournalAfter::Range& r : after.ranges) {
    for (uint64_t done = 0; done < r.length; done += piece.size()) {
      piece.resize(static_cast<size_t>(std::min<uint64_t>(kJournalPiece, r.length - done)));
      Status s = f.ReadAt(r.offset + done, piece.size(), piece.data());
      if (!s.ok()) return s;
      sum.Update(piece);
    }
  }
  if (sum.value() != after.checksum) *why = "bytes the change wrote to " + image.name + " differ";
  return Status::OK();
}

// Only the saved ranges and the length are compared, as the journal knows nothing about other
// bytes. When the lengths are equal the ranges lie within the file, and after the first mismatch
// nothing more is read.
Status JournalReader::MatchesBefore(const Image& image, const File& f, uint64_t size,
                                    bool* same) const {
  *same = size == image.size;
  std::string saved, now;
  for (const Range& r : image.ranges) {
    for (uint64_t done = 0; *same && done < r.length; done += saved.size()) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kJournalPiece, r.length - done));
      saved.resize(n);
      now.resize(n);
      Status s = ReadRange(r, done, n, saved.data());
      if (s.ok()) s = f.ReadAt(r.offset + done, n, now.data());
      if (!s.ok()) return s;
      *same = saved == now;
    }
  }
  return Status::OK();
}

// `from` counts from the start of the range, not of the journal. The test keeps a caller from
// reading into the layout or the next range.
Status JournalReader::ReadRange(const Range& range, uint64_t from, size_t n, char* out) const {
  if (from > range.length || n > range.length - from)
    return Status::InvalidArgument("Read past the end of a journal range");
  return file_->ReadAt(range.at + from, n, out);
}

// Restores one range at its place in the table file, piece by piece. A failure midway leaves the
// earlier pieces written, and repeating the copy writes the same bytes again.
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

namespace paradox {

namespace {

// A table file read as a rollback would leave it: the journal's saved bytes
// over the file's own, at the length before the change.
class RolledBackFile : public File {
 public:
  RolledBackFile(std::shared_ptr<const JournalReader> journal, const JournalReader::Image* image,
                 std::unique_ptr<File> file)
      : journal_(std::move(journal)), image_(image), file_(std::move(file)) {}

  Status Size(uint64_t* size) const override {
    *size = image_->size;
    return Status::OK();
  }
  // Builds the result in layers: zeros, then what the file still has, then the saved ranges on
  // top. With a length of 100 before the change and 60 now, reading 20 bytes at offset 50 takes 10
  // from the file, and the other 10 are zeros unless a range covers them.
  Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    if (offset > image_->size || n > image_->size - offset)
      return Status::Corruption(image_->name + " ends at offset " + std::to_string(image_->size) +
                                ", before the data it should hold");
    uint64_t current = 0;
    Status s = file_->Size(&current);
    if (!s.ok()) return s;
    // Past the file's end a rollback's cut leaves zeros.
    std::memset(out, 0, n);
    // Only the part before the file's current end is read, since the file may now be shorter than
    // it was.
    if (offset < current) {
      s = file_->ReadAt(offset, static_cast<size_t>(std::min<uint64_t>(n, current - offset)), out);
      if (!s.ok()) return s;
    }
    // In order: the rollback writes them so, the last one staying.
    for (const JournalReader::Range& r : image_->ranges) {
      // The overlap of the request and the range. Reading 50 to 70 against a range at 60 to 100
      // gives 60 to 70: the range's first 10 bytes go to `out` + 10.
      const uint64_t lo = std::max(offset, r.offset);
      const uint64_t hi = std::min(offset + n, r.offset + r.length);
      if (lo >= hi) continue;
      s = journal_->ReadRange(r, lo - r.offset, static_cast<size_t>(hi - lo), out + (lo - offset));
      if (!s.ok()) return s;
    }
    return Status::OK();
  }
  Status WriteAt(uint64_t, std::string_view) override { return Refused(); }
  Status Truncate(uint64_t) override { return Refused(); }
  // Succeeds because writes are refused and there is nothing to flush.
  Status Sync() override { return Status::OK(); }

 private:
  Status Refused() const {
    return Status::ReadOnly(image_->name + " is read through its journal and cannot be changed");
  }

  // Shared ownership keeps the journal alive, and with it the image that `image_` points to. The
  // journal must not be opened again meanwhile, as that clears its images.
  std::shared_ptr<const JournalReader> journal_;
  const JournalReader::Image* image_;
  std::unique_ptr<File> file_;
};

}  // namespace

// Replaces `*file` with a wrapper that owns the old handle, but only if the journal is valid and
// names this file. Otherwise `*file` is left as it is and reads go straight to it.
void ReadThroughJournal(std::shared_ptr<const JournalReader> journal, const std::string& name,
                        std::unique_ptr<File>* file) {
  if (journal->state() != JournalReader::State::kValid) return;
  for (const JournalReader::Image& image : journal->images()) {
    // An exact comparison, so `name` must have the letter case used in the journal.
    if (image.name != name) continue;
    *file = std::make_unique<RolledBackFile>(journal, &image, std::move(*file));
    return;
  }
}

}  // namespace paradox
