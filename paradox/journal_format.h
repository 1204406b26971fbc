// The layout of a table's write journal, NAME.DB-journal (FORMAT.md has the
// byte table). The writer builds it here; journal_reader.* checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

namespace journal {

constexpr char kMagic[] = "LVJ2";
constexpr char kMagicV1[] = "LVJ1";  // read only: no bounds, no after-record
constexpr char kAfterMark[] = "AFT2";
constexpr char kAfterMarkV1[] = "AFT1";  // read only: written ranges summed with FNV-1a
constexpr char kTrailer[] = "END!";
constexpr size_t kMagicSize = 4;
constexpr size_t kTailSize = 8 + 4;  // checksum, trailer
// Limits no real change comes near; past them a journal is not ours.
constexpr uint32_t kMaxFiles = 1024;
constexpr uint32_t kMaxRanges = 1u << 16;  // in the whole journal
constexpr uint16_t kMaxNameLength = 255;
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;  // no table file reaches 4 GiB

}  // namespace journal

// 64-bit FNV-1a, fed in pieces.
class JournalChecksum {
 public:
  void Update(std::string_view bytes) {
    for (char c : bytes) {
      h_ ^= static_cast<uint8_t>(c);
      h_ *= 1099511628211ull;
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// The checksum of the bytes a change wrote (an after-record's ranges), which
// may be hundreds of megabytes: FNV-1a's chain of a multiply per byte
// costs more than writing them. This one takes 8-byte little-endian words
// in four independent lanes, each `rotl((lane ^ word) * prime, 31)`, and
// mixes the tail bytes, the length and the lanes at the end. `fnv` gives
// FNV-1a 64 instead, for after-records marked AFT1.
class WrittenChecksum {
 public:
  explicit WrittenChecksum(bool fnv = false) : fnv_(fnv) {}
  void Update(std::string_view bytes);
  uint64_t value() const;

 private:
  static constexpr size_t kStripe = 32;
  void Mix(const char* stripe);

  bool fnv_;
  JournalChecksum fnv_sum_;
  uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                        0x27D4EB2F165667C5ull};
  char carry_[kStripe];
  size_t carried_ = 0;
  uint64_t length_ = 0;
};

// The original bytes of one file of the table.
struct JournalImage {
  std::string name;  // file name only, e.g. "CUSTOMER.PX"
  uint64_t size = 0;  // the file's length before the change
  uint64_t bound = 0;  // the largest length the change can give it
  struct Range {
    uint64_t offset = 0;
    std::string bytes;
  };
  std::vector<Range> ranges;
};

// What a change left in one file once its writes were synced: the
// file's length and the stored ranges it wrote, clipped to that length,
// with a checksum of their bytes as stored, in order.
struct JournalAfter {
  uint64_t size = 0;
  struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
  };
  std::vector<Range> ranges;
  uint64_t checksum = 0;
};

// "NAME.DB" -> "NAME.DB-journal" in the same folder.
std::string JournalPath(const std::string& db_path);

// The journal's before-part, magic included; the checksum of its body goes
// in `*checksum` when given (the after-record is tied to it).
std::string EncodeJournal(const std::vector<JournalImage>& files, uint64_t* checksum = nullptr);

// The after-record appended to a journal whose before-part has the
// checksum `before`: one entry per file, in the before-part's order.
std::string EncodeAfterRecord(uint64_t before, const std::vector<JournalAfter>& files);

// True when `name` (a bare file name) is one of the files of the table
// `db_path` may own: the same stem in any letter case with the extension
// DB, MB, PX, Xnn, Ynn (nn two hex digits), XGn or YGn. Nothing else may be
// named by its journal.
bool IsTableFileName(const std::string& db_path, std::string_view name);

}  // namespace paradox
