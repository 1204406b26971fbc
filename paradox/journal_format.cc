/*
 * Builds the bytes of a table's write journal and decides which file names a journal may contain.
 * EncodeJournal lays out the saved bytes and returns their checksum, which EncodeAfterRecord mixes
 * into its own, so an after-record fits only a before-part with that checksum. WrittenChecksum
 * sums the ranges a change wrote, in 32-byte stripes, with a carry buffer between calls.
 */
#include "paradox/journal_format.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "paradox/coding.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

// Writes the low `bytes` bytes, least significant first, and drops the rest; `bytes` may be at
// most 8. The value 0x0102 in 4 bytes becomes 02 01 00 00.
void Append(std::string* out, uint64_t v, int bytes) {
  char b[8];
  PutU64LE(b, v);
  out->append(b, bytes);
}

std::string Upper(std::string_view s) {
  std::string u(s);
  // The cast matters because std::toupper is undefined for negative char values other than EOF.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string JournalPath(const std::string& db_path) { return db_path + "-journal"; }

std::string EncodeJournal(const std::vector<JournalImage>& files, uint64_t* checksum) {
  std::string j(journal::kMagic, journal::kMagicSize);
  Append(&j, files.size(), 4);
  for (const JournalImage& f : files) {
    Append(&j, f.name.size(), 2);
    j += f.name;
    Append(&j, f.size, 8);
    Append(&j, f.bound, 8);
    Append(&j, f.ranges.size(), 4);
    for (const JournalImage::Range& r : f.ranges) {
      Append(&j, r.offset, 8);
      Append(&j, r.bytes.size(), 4);
      j += r.bytes;
    }
  }
  JournalChecksum sum;
  // The sum covers everything from the mark to the last range, but neither itself nor the trailer.
  sum.Update(j);
  if (checksum != nullptr) *checksum = sum.value();
  Append(&j, sum.value(), 8);
  j += journal::kTrailer;
  return j;
}

namespace {

constexpr uint64_t kWordPrime = 0x9E3779B185EBCA87ull;

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Copied with memcpy because the bytes may be unaligned, and swapped on big-endian machines so
// that the sum is the same everywhere.
uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

}  // namespace

void WrittenChecksum::Mix(const char* stripe) {
  for (int i = 0; i < 4; ++i) lanes_[i] = Rotl((lanes_[i] ^ Word(stripe + 8 * i)) * kWordPrime, 31);
}

// The result does not depend on how the input is split. Pieces of 20 and 50 bytes carry 20,
// complete a stripe with 12 more, mix another 32 and carry the last 6.
void WrittenChecksum::Update(std::string_view bytes) {
  if (fnv_) return fnv_sum_.Update(bytes);
  length_ += bytes.size();
  if (carried_ > 0) {
    const size_t take = std::min(kStripe - carried_, bytes.size());
    std::memcpy(carry_ + carried_, bytes.data(), take);
    carried_ += take;
    bytes.remove_prefix(take);
    // The stripe is still incomplete; going on would overwrite the carry from its start.
    if (carried_ < kStripe) return;
    Mix(carry_);
    carried_ = 0;
  }
  for (; bytes.size() >= kStripe; bytes.remove_prefix(kStripe)) Mix(bytes.data());
  std::memcpy(carry_, bytes.data(), bytes.size());
  carried_ = bytes.size();
}

// Works on copies, so it can be called between updates without disturbing the running sum.
uint64_t WrittenChecksum::value() const {
  if (fnv_) return fnv_sum_.value();
  JournalChecksum tail;
  tail.Update(std::string_view(carry_, carried_));
  uint64_t h = length_ ^ tail.value();
  for (uint64_t lane : lanes_) h = Rotl((h ^ lane) * kWordPrime, 31);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

std::string EncodeAfterRecord(uint64_t before, const std::vector<JournalAfter>& files) {
  std::string a(journal::kAfterMark, journal::kMagicSize);
  Append(&a, files.size(), 4);
  for (const JournalAfter& f : files) {
    Append(&a, f.size, 8);
    Append(&a, f.ranges.size(), 4);
    for (const JournalAfter::Range& r : f.ranges) {
      Append(&a, r.offset, 8);
      Append(&a, r.length, 8);
    }
    Append(&a, f.checksum, 8);
  }
  // The before-part's checksum is summed first but not stored in the record; a reader has to
  // supply it from the journal itself.
  std::string tied;
  Append(&tied, before, 8);
  JournalChecksum sum;
  sum.Update(tied);
  sum.Update(a);
  Append(&a, sum.value(), 8);
  a += journal::kTrailer;
  return a;
}

bool IsTableFileName(const std::string& db_path, std::string_view name) {
  std::string stem = BaseName(db_path);
  const size_t dot = stem.find_last_of('.');
  if (dot != std::string::npos) stem.resize(dot);
  // Requires a dot right after the stem and at least one character behind it, which also keeps the
  // indexing below within the name.
  if (stem.empty() || name.size() <= stem.size() + 1 || name[stem.size()] != '.') return false;
  if (Upper(name.substr(0, stem.size())) != Upper(stem)) return false;
  const std::string ext = Upper(name.substr(stem.size() + 1));
  if (ext == "DB" || ext == "MB" || ext == "PX") return true;
  if (ext.size() != 3 || (ext[0] != 'X' && ext[0] != 'Y')) return false;
  // G is not a hex digit, so this form cannot be confused with the two-digit one. XG3 passes here,
  // and X0A passes below.
  if (ext[1] == 'G') return std::isdigit(static_cast<unsigned char>(ext[2])) != 0;
  return IsHex(ext[1]) && IsHex(ext[2]);
}

}  // namespace paradox
