// Rolls back a table from a journal and checks that nothing but a rollback
// allowed by the journal happens: nothing but the table's own files may
// change, no file may appear, nothing is written through a symbolic link,
// and only a journal found valid, over the files as its change left them,
// may be applied.
// Input: one byte of flags, then the rest.
// Without flag 0x80 the rest is a journal of fuzzer bytes. Flag 1: put the
// right checksum and end mark over the last 12 bytes, so that the fuzzer
// gets past them; flag 2: T.PX cannot be written; flag 4: T.X02 is a link
// to a file outside the folder; flag 8: the journal is a link to one
// outside the folder.
// With flag 0x80 the rest is a change the engine journals itself (RunBatch),
// stopped before it removed its journal; then the files are changed as the
// input says before the journal is found.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paradox/coding.h"
#include "paradox/journal_format.h"
#include "paradox/memory_file_system.h"
#include "paradox/write_journal.h"

namespace {

using paradox::MemoryFileSystem;
using State = paradox::JournalReader::State;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

const std::map<std::string, std::string>& TableFiles() {
  static const std::map<std::string, std::string> table = {
      {"t/T.DB", Pattern(6000, 'd')}, {"t/T.MB", Pattern(8192, 'm')}, {"t/T.PX", Pattern(2048, 'p')},
      {"t/T.X02", Pattern(1024, 'x')}, {"t/T.Y02", Pattern(1024, 'y')}};
  return table;
}

const std::map<std::string, std::string>& OtherFiles() {
  static const std::map<std::string, std::string> others = {
      {"t/other.txt", "other"}, {"victim.txt", "victim"}, {"t/U.MB", "other table"}};
  return others;
}

const char kJournal[] = "t/T.DB-journal";

std::map<std::string, std::string> Snapshot(const MemoryFileSystem& fs) {
  std::map<std::string, std::string> files;
  for (const std::string& path : fs.Paths()) files[path] = fs.GetFile(path);
  return files;
}

int RunRawJournal(uint8_t flags, std::string journal) {
  if ((flags & 1) && journal.size() >= paradox::journal::kTailSize + 4) {
    const size_t body = journal.size() - paradox::journal::kTailSize;
    paradox::JournalChecksum sum;
    sum.Update(std::string_view(journal).substr(0, body));
    paradox::PutU64LE(journal.data() + body, sum.value());
    journal.replace(body + 8, 4, paradox::journal::kTrailer, 4);
  }

  MemoryFileSystem fs;
  std::map<std::string, std::string> table = TableFiles();
  std::map<std::string, std::string> others = OtherFiles();
  for (const auto& [path, bytes] : table) fs.SetFile(path, bytes);
  for (const auto& [path, bytes] : others) fs.SetFile(path, bytes);
  if (flags & 4) {
    fs.SetLink("t/T.X02", "victim.txt");
    table.erase("t/T.X02");
  }
  if (flags & 8) {
    fs.SetFile("journal.txt", journal);
    fs.SetLink(kJournal, "journal.txt");
    others["journal.txt"] = journal;
  } else {
    fs.SetFile(kJournal, journal);
  }
  if (flags & 2) fs.SetReadOnly("t/T.PX", true);

  paradox::JournalReader reader;
  const bool readable = reader.Open(&fs, "t/T.DB").ok();
  paradox::JournalOutcome outcome;
  paradox::Status s = paradox::RecoverInterruptedWrite(&fs, "t/T.DB", &outcome);
  Check(readable && outcome.state == reader.state());
  if (flags & 8) Check(outcome.state == State::kInvalid);

  // No file appears; other files never change.
  for (const std::string& path : fs.Paths())
    Check(table.count(path) != 0 || others.count(path) != 0 || path == kJournal ||
          path == "t/T.X02");
  for (const auto& [path, bytes] : others) Check(fs.GetFile(path) == bytes);

  if (outcome.state != State::kValid || !s.ok()) {
    // Refused or not applicable: nothing was written back.
    for (const auto& [path, bytes] : table) Check(fs.GetFile(path) == bytes);
    Check(fs.Exists(kJournal) == (outcome.state != State::kUncommitted));
    return 0;
  }
  // Applied: every named file has its recorded length, and the journal is gone.
  Check(!fs.Exists(kJournal));
  for (const auto& image : reader.images()) {
    const std::string path = "t/" + image.name;
    Check(table.count(path) != 0);  // never the link
    Check(fs.GetFile(path).size() == image.size);
  }
  return 0;
}

// Takes the input byte by byte; zeros once it runs out.
struct Input {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint32_t U16() { return Byte() | uint32_t{Byte()} << 8; }
};

// Stops a change the way a kill would just before it removed its journal:
// what the files hold then is kept in `left`.
class StopBeforeRemoval : public MemoryFileSystem {
 public:
  std::map<std::string, std::string> left;
  paradox::Status Remove(const std::string& path) override {
    if (left.empty() && path == kJournal) {
      left = Snapshot(*this);
      return paradox::Status::IOError("killed");
    }
    return MemoryFileSystem::Remove(path);
  }
};

struct Op {
  std::string path;
  bool resize;
  uint64_t offset;  // or the new size
  std::string data;
};

// Applies `ops` as the batch does, on plain files.
void Apply(MemoryFileSystem* fs, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    std::unique_ptr<paradox::File> f;
    Check(fs->Open(op.path, paradox::OpenMode::kReadWrite, &f).ok());
    Check((op.resize ? f->Truncate(op.offset) : f->WriteAt(op.offset, op.data)).ok());
  }
}

// Input after the flags: the way the files are found (mode, a file, a
// position, a count), then ops of 6 bytes (file, kind, u16 offset, u16
// length or size).
int RunBatch(Input in) {
  const uint8_t mode = in.Byte() % 5;
  const uint8_t tampered_file = in.Byte();
  const uint32_t pos = in.U16(), count = in.U16();
  std::vector<std::string> names;
  for (const auto& [path, bytes] : TableFiles()) names.push_back(path);
  std::vector<Op> ops;
  while (in.size >= 6 && ops.size() < 32) {
    Op op;
    op.path = names[in.Byte() % names.size()];
    const uint8_t kind = in.Byte();
    op.resize = kind % 4 == 0;
    op.offset = in.U16();
    const uint32_t n = in.U16();
    if (!op.resize) op.data.assign(n % 9000, static_cast<char>(kind));
    ops.push_back(std::move(op));
  }
  if (ops.empty()) return 0;

  // The change, stopped before it removed its journal.
  StopBeforeRemoval run;
  for (const auto& [path, bytes] : TableFiles()) run.SetFile(path, bytes);
  {
    paradox::WriteBatch batch(&run, "t/T.DB");
    std::map<std::string, std::unique_ptr<paradox::File>> files;
    for (const Op& op : ops) {
      auto& f = files[op.path];
      if (!f) Check(run.Open(op.path, paradox::OpenMode::kReadWrite, &f).ok());
      if (op.resize) batch.Resize(f.get(), op.path, op.offset);
      else batch.Write(f.get(), op.path, op.offset, op.data);
    }
    Check(!batch.Commit().ok());
  }
  const std::map<std::string, std::string> after = run.left;
  Check(after.count(kJournal) != 0);
  std::string journal = after.at(kJournal);

  // What the journal knows: the files it names, their bounds, its before-part.
  MemoryFileSystem probe;
  for (const auto& [path, bytes] : after) probe.SetFile(path, bytes);
  paradox::JournalReader reader;
  Check(reader.Open(&probe, "t/T.DB").ok());
  Check(reader.state() == State::kValid && reader.has_after() && !reader.undone());
  std::map<std::string, uint64_t> bounds;
  for (const auto& image : reader.images()) bounds["t/" + image.name] = image.bound;

  // Where a byte changed since would be one the change wrote or appended.
  auto written = [&](const std::string& path, uint64_t at) {
    uint64_t size = TableFiles().at(path).size();
    if (at >= size) return true;
    for (const Op& op : ops) {
      if (op.path != path) continue;
      const uint64_t lo = op.resize ? std::min(size, op.offset) : op.offset;
      const uint64_t hi = op.resize ? std::max(size, op.offset) : op.offset + op.data.size();
      if (at >= lo && at < hi) return true;
      size = op.resize ? op.offset : std::max(size, hi);
    }
    return false;
  };

  MemoryFileSystem fs;
  std::map<std::string, std::string> found = mode == 1 ? TableFiles() : after;
  found.erase(kJournal);
  const std::string target = names[tampered_file % names.size()];
  const bool named = bounds.count(target) != 0;
  bool roll_back = true;
  std::map<std::string, std::string> expected = TableFiles();  // named files after a rollback
  switch (mode) {
    case 0:  // as the change left them
    case 1:  // already undone
      break;
    case 2: {  // cut during the writes, the after-record not yet (or half) written
      journal.resize(std::min<size_t>(reader.before_end() + count % 64, journal.size() - 1));
      MemoryFileSystem cut;
      for (const auto& [path, bytes] : TableFiles()) cut.SetFile(path, bytes);
      Apply(&cut, std::vector<Op>(ops.begin(), ops.begin() + pos % (ops.size() + 1)));
      for (const auto& [path, bytes] : TableFiles()) found[path] = cut.GetFile(path);
      if (count & 0x100) found[target] += std::string(count % 200, 'g');
      for (const auto& [path, bound] : bounds) roll_back = roll_back && found[path].size() <= bound;
      break;
    }
    case 3: {  // changed since
      std::string& f = found[target];
      if (count % 3 == 1 && f.empty()) break;
      if (count % 3 == 0) {
        f += std::string(count / 3 % 300 + 1, 'g');
      } else if (count % 3 == 1) {
        f.resize(f.size() - std::min<size_t>(f.size(), count / 3 % 300 + 1));
      } else if (pos < f.size()) {
        f[pos] ^= 0x5A;
        if (named && !written(target, pos)) expected[target][pos] ^= 0x5A;
        else if (named) roll_back = false;
        break;
      } else {
        break;
      }
      roll_back = !named;
      break;
    }
    case 4:  // a link where a file or the journal was
      if (pos % 2) {
        roll_back = false;
      } else {
        roll_back = !named;
      }
      break;
  }
  for (const auto& [path, bytes] : found) fs.SetFile(path, bytes);
  for (const auto& [path, bytes] : OtherFiles()) fs.SetFile(path, bytes);
  if (mode == 4 && pos % 2) {
    fs.SetFile("journal.txt", journal);
    fs.SetLink(kJournal, "journal.txt");
  } else {
    fs.SetFile(kJournal, journal);
  }
  if (mode == 4 && pos % 2 == 0) {
    fs.SetFile("victim.txt", found[target]);
    fs.SetLink(target, "victim.txt");
  }
  const std::map<std::string, std::string> before = Snapshot(fs);

  paradox::JournalOutcome outcome;
  const paradox::Status s = paradox::RecoverInterruptedWrite(&fs, "t/T.DB", &outcome);
  Check(s.ok());
  if (!roll_back) {
    // Refused: not a byte changed, the journal stays.
    Check(outcome.state == State::kInvalid);
    Check(Snapshot(fs) == before);
    return 0;
  }
  Check(outcome.state == State::kValid);
  Check(!fs.Exists(kJournal));
  for (const auto& [path, bytes] : before) {
    if (path == kJournal) continue;
    Check(fs.GetFile(path) == (bounds.count(path) != 0 ? expected.at(path) : bytes));
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  if (flags & 0x80) return RunBatch({data + 1, size - 1});
  return RunRawJournal(flags, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
}
