// Reading a table's write journal without trusting it: the whole journal is
// checked (mark, layout, checksum, the file names, every range inside its
// file's recorded length) before anyone may use a byte of it, and it is read
// in pieces of at most kJournalPiece bytes, whatever its size. It is also
// checked against the files it names: a journal is only of use over the
// state its change left (or the one it left while cut short), never over
// later work, and never through a symbolic link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/journal_format.h"
#include "paradox/status.h"

namespace paradox {

constexpr size_t kJournalPiece = 64 * 1024;

class JournalReader {
 public:
  enum class State {
    kNone,         // no journal
    kUncommitted,  // written only in part: nothing of the table was changed after it
    kInvalid,      // not a journal of this table; must not be applied
    kValid,        // the complete original images of an interrupted change,
                   // over the files as that change left them
  };
  struct Range {
    uint64_t offset = 0;  // in the table file
    uint64_t length = 0;
    uint64_t at = 0;      // where its bytes start in the journal
  };
  struct Image {
    std::string name;   // bare file name, one of the table's own
    uint64_t size = 0;  // length before the change
    uint64_t bound = 0;  // the largest length the change could give the file
    std::vector<Range> ranges;
  };

  // Finds and checks the journal of the table at `db_path`. Fails only when
  // the journal cannot be read; what it holds is told by state().
  Status Open(FileSystem* fs, const std::string& db_path);

  State state() const { return state_; }
  // Why the journal is kInvalid.
  const std::string& problem() const { return problem_; }
  // The images of a kValid journal.
  const std::vector<Image>& images() const { return images_; }
  // A kValid journal whose change completed: it holds an intact
  // after-record, and the files are exactly as the change left them.
  bool has_after() const { return has_after_; }
  // A kValid journal whose files are already back as they were before the
  // change (a rollback that was stopped before removing the journal).
  bool undone() const { return undone_; }
  // The length of the journal without its after-record.
  uint64_t before_end() const { return before_end_; }

  // Reads `n` bytes of `range`'s original bytes starting `from` bytes in.
  Status ReadRange(const Range& range, uint64_t from, size_t n, char* out) const;
  // Writes the range's original bytes back into `to`, piece by piece.
  Status CopyRange(const Range& range, File* to) const;

 private:
  // Walks the before-part's layout up to at most `limit`, leaving its end
  // in `*end`; false (with problem_ set) when it does not hold.
  bool ParseLayout(const std::string& db_path, uint64_t limit, bool bounded, uint64_t* end,
                   Status* s);
  // Reads the after-record in [from, size); false when there is no intact
  // one (the change was cut short before writing it whole).
  bool ParseAfter(uint64_t from, uint64_t size, uint64_t before_sum, Status* s);
  // Judges the journal against the files it names; false when it is invalid.
  bool CheckFiles(FileSystem* fs, const std::string& db_path, Status* s);
  // Empty when `f` holds exactly what `after` recorded, else how it differs.
  Status DiffersFromAfter(const Image& image, const JournalAfter& after, const File& f,
                          uint64_t size, std::string* why) const;
  // True when `f` holds the image's original length and bytes.
  Status MatchesBefore(const Image& image, const File& f, uint64_t size, bool* same) const;
  bool Invalid(std::string why);

  std::unique_ptr<File> file_;
  State state_ = State::kNone;
  std::string problem_;
  std::vector<Image> images_;
  std::vector<JournalAfter> after_;  // one per image, when has_after_
  bool has_after_ = false;
  bool after_fnv_ = false;  // an AFT1 after-record: its ranges summed with FNV-1a
  bool undone_ = false;
  uint64_t before_end_ = 0;
};

// `*file`, the table file `name`, as rolling back the kValid `journal`
// would leave it, read only and without changing anything; unchanged when
// the journal does not name it.
void ReadThroughJournal(std::shared_ptr<const JournalReader> journal, const std::string& name,
                        std::unique_ptr<File>* file);

}  // namespace paradox
