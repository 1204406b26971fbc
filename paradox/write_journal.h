// All-or-nothing changes across a table's files (.DB, .MB, .PX, .Xnn, .Ynn).
//
// Before the first byte of a batch is written, the original bytes of every
// range it overwrites, the original file lengths and the largest length
// each file can reach go into a journal next to the .DB; the journal is
// synced, then its mark is written and synced. Then the writes are applied
// and synced, an after-record (what the batch left: lengths and a checksum
// of the bytes it wrote) is appended to the journal and synced, and the
// journal is removed. A journal found later means an interrupted batch:
// the next open puts the original bytes back and cuts every file to its
// original length (which also takes back whatever the batch appended) --
// but only over the files as the batch left them; a journal left behind
// by a batch whose files were changed since is refused (journal_reader.*).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paradox/file.h"
#include "paradox/journal_format.h"
#include "paradox/journal_reader.h"
#include "paradox/status.h"
#include "paradox/value_source.h"

namespace paradox {

class WriteBatch {
 public:
  WriteBatch(FileSystem* fs, std::string db_path);

  // `file` (the file at `path`) is owned by the caller and must stay open
  // until Commit returns. Operations are applied in the order given.
  void Write(File* file, const std::string& path, uint64_t offset, std::string data);
  void Resize(File* file, const std::string& path, uint64_t size);
  // Writes `length` bytes at `offset` that are never held whole: `fill`
  // gives the bytes at [at, at + n) of them, n at most kValuePiece. They
  // must lie past the file's length before the batch (new space, so the
  // journal holds no copy of them), start at a multiple of kValuePiece's
  // 4 KiB blocks and touch nothing another op writes. They are written
  // after every other op, a piece at a time, and the after-record's
  // checksum takes each piece as it is written.
  using Fill = std::function<Status(uint64_t at, size_t n, char* out)>;
  void WriteStreamed(File* file, const std::string& path, uint64_t offset, uint64_t length,
                     Fill fill);
  bool empty() const { return ops_.empty(); }

  // On failure the files are rolled back at once when possible.
  Status Commit();
  // True after a failed Commit that left its journal behind (its rollback
  // failed too): the files may be half-changed and only the journal can
  // undo that, so nothing may write to the table before it is reopened.
  bool needs_reopen() const { return needs_reopen_; }

 private:
  struct Op {
    File* file;
    std::string path;
    bool resize;
    uint64_t offset;  // or the new size
    std::string data;
    uint64_t streamed = 0;  // length of streamed bytes (then `data` is empty)
    Fill fill{};
    uint64_t end() const { return offset + (fill ? streamed : data.size()); }
  };
  // What the batch may change in one file, in journal order.
  struct Plan {
    File* file;
    std::string path;
    uint64_t size;  // before the batch
    std::vector<std::pair<uint64_t, uint64_t>> touched;  // stored [from, to)
  };
  Status BuildJournal(std::string* out);
  Status WriteJournal(const std::string& jpath, const std::string& journal,
                      std::unique_ptr<File>* jf);
  // Writes the streamed ops and builds the after-record, reading back
  // every other byte the batch wrote.
  Status StreamAndBuildAfterRecord(std::string* out);

  FileSystem* fs_;
  std::string db_path_;
  std::vector<Op> ops_;
  std::vector<Plan> plans_;
  uint64_t before_sum_ = 0;
  bool needs_reopen_ = false;
};

// What an open found next to the table.
struct JournalOutcome {
  JournalReader::State state = JournalReader::State::kNone;
  std::string problem;  // why a journal is invalid
  bool rolled_back = false;
};

// Deals with a journal left next to the table `db_path`: a valid one is
// applied (the files rolled back) and removed, or only removed when its
// change is already undone; a partly written one is removed, an invalid one
// is left alone and reported in `*outcome`. A valid journal that cannot be
// applied for lack of write access is ReadOnly, and nothing is written.
Status RecoverInterruptedWrite(FileSystem* fs, const std::string& db_path, JournalOutcome* outcome);

// The same for a program that cannot write the table's .DB (so holds only a
// reader's lock): nothing is changed. A valid journal is ReadOnly (undoing
// it needs write access), an invalid one is reported in `*outcome`, a
// partly written one is left for a writer to remove. With `pending` given,
// a valid journal is handed back there instead (ReadThroughJournal reads
// the files as its rollback would leave them).
Status InspectInterruptedWrite(FileSystem* fs, const std::string& db_path, JournalOutcome* outcome,
                               std::shared_ptr<const JournalReader>* pending = nullptr);

// The message for a table whose journal is invalid.
std::string InvalidJournalMessage(const std::string& db_path, const std::string& problem);

}  // namespace paradox
