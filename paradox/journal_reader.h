// Reading a table's write journal without trusting it: the whole journal is
// checked (mark, layout, checksum, the file names, every range inside its
// file's recorded length) before anyone may use a byte of it, and it is read
// in pieces of at most kJournalPiece bytes, whatever its size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

constexpr size_t kJournalPiece = 64 * 1024;

class JournalReader {
 public:
  enum class State {
    kNone,         // no journal
    kUncommitted,  // written only in part: nothing of the table was changed after it
    kInvalid,      // not a journal of this table; must not be applied
    kValid,        // the complete original images of an interrupted change
  };
  struct Range {
    uint64_t offset = 0;  // in the table file
    uint64_t length = 0;
    uint64_t at = 0;      // where its bytes start in the journal
  };
  struct Image {
    std::string name;   // bare file name, one of the table's own
    uint64_t size = 0;  // length before the change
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

  // Reads `n` bytes of `range`'s original bytes starting `from` bytes in.
  Status ReadRange(const Range& range, uint64_t from, size_t n, char* out) const;
  // Writes the range's original bytes back into `to`, piece by piece.
  Status CopyRange(const Range& range, File* to) const;

 private:
  // Walks the layout; false (with problem_ set) when it does not hold.
  bool ParseLayout(const std::string& db_path, uint64_t body_end, Status* s);
  bool Invalid(std::string why);

  std::unique_ptr<File> file_;
  State state_ = State::kNone;
  std::string problem_;
  std::vector<Image> images_;
};

}  // namespace paradox
