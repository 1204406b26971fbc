#include "paradox/write_journal.h"

#include <algorithm>
#include <map>
#include <memory>

#include "paradox/status_util.h"

namespace paradox {

namespace {

// Streamed bytes start on a .MB block, which holds whole scrambled chunks.
constexpr uint64_t kStreamAlignment = 4096;

std::string TableName(const std::string& db_path) {
  std::string name = BaseName(db_path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

WriteBatch::WriteBatch(FileSystem* fs, std::string db_path)
    : fs_(fs), db_path_(std::move(db_path)) {}

void WriteBatch::Write(File* file, const std::string& path, uint64_t offset, std::string data) {
  ops_.push_back({file, path, false, offset, std::move(data)});
}

void WriteBatch::WriteStreamed(File* file, const std::string& path, uint64_t offset,
                               uint64_t length, Fill fill) {
  ops_.push_back({file, path, false, offset, {}, length, std::move(fill)});
}

void WriteBatch::Resize(File* file, const std::string& path, uint64_t size) {
  ops_.push_back({file, path, true, size, {}});
}

Status WriteBatch::BuildJournal(std::string* out) {
  std::vector<JournalImage> images;
  std::vector<uint64_t> lengths;  // as the batch goes
  std::map<std::string, size_t> index;  // path -> image
  plans_.clear();
  for (const Op& op : ops_) {
    auto it = index.find(op.path);
    if (it == index.end()) {
      JournalImage image;
      image.name = BaseName(op.path);
      Status s = op.file->Size(&image.size);
      if (!s.ok()) return s;
      image.bound = image.size;
      it = index.emplace(op.path, images.size()).first;
      plans_.push_back({op.file, op.path, image.size, {}});
      lengths.push_back(image.size);
      images.push_back(std::move(image));
    }
    JournalImage& image = images[it->second];
    // What this op changes, as stored, and the length it leaves: the
    // largest of those bounds the file while the batch is under way.
    uint64_t& length = lengths[it->second];
    uint64_t lo = op.resize ? std::min(length, op.offset) : op.offset;
    uint64_t hi = op.resize ? std::max(length, op.offset) : op.end();
    op.file->WidenToStored(length, &lo, &hi);
    plans_[it->second].touched.emplace_back(lo, hi);
    length = op.resize ? op.offset : std::max(length, hi);
    image.bound = std::max({image.bound, length, hi});
    // Only bytes inside the original length are kept: whatever lies past
    // it goes when the file is cut back to that length. Bytes as stored: a
    // protected table's files change in whole chunks.
    uint64_t from = op.offset;
    uint64_t to = op.resize ? image.size : op.end();
    op.file->WidenToStored(image.size, &from, &to);
    to = std::min(to, image.size);
    if (op.fill && (from < to || op.offset % kStreamAlignment != 0))
      return Status::InvalidArgument("streamed bytes for " + image.name +
                                     " must start on a block past the file's end");
    if (from >= to) continue;
    JournalImage::Range r;
    r.offset = from;
    r.bytes.resize(to - from);
    Status s = op.file->stored()->ReadAt(from, r.bytes.size(), r.bytes.data());
    if (!s.ok()) return s;
    image.ranges.push_back(std::move(r));
  }
  *out = EncodeJournal(images, &before_sum_);
  return Status::OK();
}

Status WriteBatch::StreamAndBuildAfterRecord(std::string* out) {
  std::vector<JournalAfter> files;
  std::string piece;
  for (const Plan& plan : plans_) {
    File* stored = plan.file->stored();
    JournalAfter after;
    Status s = stored->Size(&after.size);
    if (!s.ok()) return s;
    std::vector<const Op*> streams;
    uint64_t to_stream = 0;
    for (const Op& op : ops_) {
      if (!op.fill || op.path != plan.path) continue;
      streams.push_back(&op);
      to_stream += op.streamed;
      uint64_t lo = op.offset, hi = op.end();
      op.file->WidenToStored(after.size, &lo, &hi);
      after.size = std::max(after.size, hi);
    }
    std::sort(streams.begin(), streams.end(),
              [](const Op* a, const Op* b) { return a->offset < b->offset; });
    // Every byte the batch may have changed: what its ops touched and all
    // it appended (gaps a write past the end left included).
    std::vector<std::pair<uint64_t, uint64_t>> spans = plan.touched;
    if (after.size > plan.size) spans.emplace_back(plan.size, after.size);
    std::sort(spans.begin(), spans.end());
    for (auto [lo, hi] : spans) {
      hi = std::min(hi, after.size);
      if (lo >= hi) continue;
      if (!after.ranges.empty() && lo <= after.ranges.back().offset + after.ranges.back().length) {
        JournalAfter::Range& last = after.ranges.back();
        last.length = std::max(last.length, hi - last.offset);
      } else {
        after.ranges.push_back({lo, hi - lo});
      }
    }
    // The checksum runs over the ranges in file order; a streamed piece is
    // written when the walk reaches it and summed at once.
    WrittenChecksum sum;
    size_t next = 0;  // the first stream not yet passed
    uint64_t streamed = 0;
    for (const JournalAfter::Range& r : after.ranges) {
      const uint64_t end = r.offset + r.length;
      for (uint64_t at = r.offset; at < end;) {
        while (next < streams.size() && streams[next]->end() <= at) ++next;
        const Op* op = next < streams.size() && streams[next]->offset <= at ? streams[next] : nullptr;
        size_t n;
        if (op != nullptr) {
          const uint64_t rel = at - op->offset;
          n = static_cast<size_t>(
              std::min({kValuePiece - rel % kValuePiece, op->end() - at, end - at}));
          piece.resize(n);
          s = op->fill(rel, n, piece.data());
          if (s.ok()) s = op->file->WriteAt(at, piece);
          // A protected file's piece is summed as stored: read back.
          if (s.ok() && !op->file->StoresAsWritten()) s = stored->ReadAt(at, n, piece.data());
          streamed += n;
        } else {
          uint64_t stop = end;
          if (next < streams.size()) stop = std::min(stop, streams[next]->offset);
          n = static_cast<size_t>(std::min<uint64_t>(kJournalPiece, stop - at));
          piece.resize(n);
          s = stored->ReadAt(at, n, piece.data());
        }
        if (!s.ok()) return s;
        sum.Update(piece);
        at += n;
      }
    }
    if (streamed != to_stream)
      return Status::InvalidArgument("streamed bytes for " + BaseName(plan.path) +
                                     " overlap other writes of the change");
    after.checksum = sum.value();
    files.push_back(std::move(after));
  }
  *out = EncodeAfterRecord(before_sum_, files);
  return Status::OK();
}

Status WriteBatch::WriteJournal(const std::string& jpath, const std::string& journal,
                                std::unique_ptr<File>* jf) {
  Status s = fs_->Open(jpath, OpenMode::kCreate, jf);
  if (!s.ok()) return s;
  // Without its mark the journal is ignored; the mark goes on only once the
  // rest is durable, so a journal that has it is complete.
  std::string unmarked = journal;
  std::fill_n(unmarked.begin(), journal::kMagicSize, '\0');
  s = (*jf)->WriteAt(0, unmarked);
  if (s.ok()) s = (*jf)->Sync();
  if (s.ok()) s = (*jf)->WriteAt(0, std::string_view(journal).substr(0, journal::kMagicSize));
  if (s.ok()) s = (*jf)->Sync();
  if (s.ok()) s = fs_->SyncDir(DirName(jpath));
  return s;
}

Status WriteBatch::Commit() {
  if (ops_.empty()) return Status::OK();
  const std::string jpath = JournalPath(db_path_);
  if (fs_->Exists(jpath) || fs_->IsLink(jpath)) {
    // Overwriting it could destroy the only way back from an earlier change.
    needs_reopen_ = true;
    return Status::IOError(BaseName(jpath) + " of an unfinished change is still there; reopen the table to undo that change first");
  }
  std::string journal;
  Status s = BuildJournal(&journal);
  if (!s.ok()) return s;
  std::unique_ptr<File> jf;
  s = WriteJournal(jpath, journal, &jf);
  if (!s.ok()) {
    // No table file was touched yet.
    jf.reset();
    if (fs_->Exists(jpath) && !fs_->Remove(jpath).ok()) needs_reopen_ = true;
    return s;
  }
  std::vector<File*> touched;
  for (const Op& op : ops_) {
    if (std::find(touched.begin(), touched.end(), op.file) == touched.end())
      touched.push_back(op.file);
    if (op.fill) continue;  // written by StreamAndBuildAfterRecord
    s = op.resize ? op.file->Truncate(op.offset) : op.file->WriteAt(op.offset, op.data);
    if (!s.ok()) break;
  }
  // What the batch left, so that this journal, should it outlive the batch,
  // is never rolled back over later work. It goes on only once every file
  // is synced.
  std::string after;
  if (s.ok()) s = StreamAndBuildAfterRecord(&after);
  for (File* f : touched) {
    if (!s.ok()) break;
    s = f->Sync();
  }
  if (s.ok()) s = jf->WriteAt(journal.size(), after);
  if (s.ok()) s = jf->Sync();
  jf.reset();
  if (s.ok()) {
    s = fs_->Remove(jpath);
    if (s.ok()) s = fs_->SyncDir(DirName(jpath));
    if (s.ok()) return s;
  }
  // Put the original bytes back now; if that fails too, the journal stays
  // for the next open.
  JournalOutcome outcome;
  Status undo = RecoverInterruptedWrite(fs_, db_path_, &outcome);
  if (!undo.ok() || fs_->Exists(jpath)) needs_reopen_ = true;
  return s;
}

std::string InvalidJournalMessage(const std::string& db_path, const std::string& problem) {
  return BaseName(JournalPath(db_path)) + " is not a valid journal of table " + TableName(db_path) +
         " (" + problem + "); it was not applied and is left in place";
}

namespace {

Status UndoNeedsWriteAccess(const std::string& db_path) {
  return Status::ReadOnly("An interrupted change to table " + TableName(db_path) +
                          " must be undone before the table can be read, which needs write access to its folder and files (" +
                          BaseName(JournalPath(db_path)) + ")");
}

}  // namespace

Status InspectInterruptedWrite(FileSystem* fs, const std::string& db_path, JournalOutcome* outcome,
                               std::shared_ptr<const JournalReader>* pending) {
  *outcome = JournalOutcome();
  auto reader = std::make_shared<JournalReader>();
  Status s = reader->Open(fs, db_path);
  if (!s.ok()) return s;
  outcome->state = reader->state();
  // An undone change left the files as they were: they read as they are.
  if (reader->state() == JournalReader::State::kValid && !reader->undone()) {
    if (pending == nullptr) return UndoNeedsWriteAccess(db_path);
    *pending = std::move(reader);
  }
  if (outcome->state == JournalReader::State::kInvalid) outcome->problem = reader->problem();
  return Status::OK();
}

Status RecoverInterruptedWrite(FileSystem* fs, const std::string& db_path, JournalOutcome* outcome) {
  *outcome = JournalOutcome();
  const std::string jpath = JournalPath(db_path);
  JournalReader reader;
  Status s = reader.Open(fs, db_path);
  if (!s.ok()) return s;
  outcome->state = reader.state();
  switch (reader.state()) {
    case JournalReader::State::kNone:
      return Status::OK();
    case JournalReader::State::kInvalid:
      outcome->problem = reader.problem();
      return Status::OK();
    case JournalReader::State::kUncommitted:
      // Cut short before its mark: no table file was changed after it.
      if (!fs->CanWrite(jpath)) return Status::OK();
      s = fs->Remove(jpath);
      if (s.ok()) s = fs->SyncDir(DirName(jpath));
      return s;
    case JournalReader::State::kValid:
      break;
  }
  const std::string dir = DirName(db_path);
  bool can_write = fs->CanWrite(jpath);
  for (const auto& image : reader.images()) can_write = can_write && fs->CanWrite(dir + "/" + image.name);
  if (!can_write) return UndoNeedsWriteAccess(db_path);
  if (reader.has_after() && !reader.undone()) {
    // Forget the after-record first: a rollback cut short leaves files in
    // neither state, which the journal still covers as a change cut short
    // during its writes.
    std::unique_ptr<File> jf;
    s = fs->Open(jpath, OpenMode::kReadWrite, &jf);
    if (s.ok()) s = jf->Truncate(reader.before_end());
    if (s.ok()) s = jf->Sync();
    if (!s.ok()) return s;
  }
  // An undone change needs only its journal removed.
  const std::vector<JournalReader::Image> none;
  for (const auto& image : reader.undone() ? none : reader.images()) {
    std::unique_ptr<File> f;
    s = fs->Open(dir + "/" + image.name, OpenMode::kReadWrite, &f);
    for (size_t i = 0; s.ok() && i < image.ranges.size(); ++i) s = reader.CopyRange(image.ranges[i], f.get());
    if (s.ok()) s = f->Truncate(image.size);
    if (s.ok()) s = f->Sync();
    if (!s.ok()) return s;
  }
  outcome->rolled_back = !reader.undone();
  s = fs->Remove(jpath);
  if (s.ok()) s = fs->SyncDir(DirName(jpath));
  return s;
}

}  // namespace paradox
