/*
 * Translates between plain offsets and a stored file whose bytes from origin_ on are scrambled in
 * chunks of kScrambleChunk, each under a key derived from its position or from the check value
 * alone. Offsets are the same on both sides, and bytes before origin_ pass through untouched.
 * Reads go through ReadAt, which falls back to ReadPiecewise; writes and size changes go through
 * ReadPlain and WritePlain, since a chunk is scrambled as a unit and changing one byte means
 * rewriting all of it.
 */
#include "paradox/protected_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "paradox/header.h"
#include "paradox/table_password.h"

namespace paradox {

std::unique_ptr<File> ProtectedFile::ForDb(std::unique_ptr<File> stored, const TableHeader& header) {
  return std::unique_ptr<File>(new ProtectedFile(std::move(stored), StoredCheckValue(header),
                                                 header.header_size,
                                                 header.block_size() / kScrambleChunk));
}

// Zero chunks per block is the mark by which KeyOf picks the .MB key, and it keeps KeyOf from
// dividing by zero.
std::unique_ptr<File> ProtectedFile::ForMb(std::unique_ptr<File> stored, uint32_t check_value) {
  return std::unique_ptr<File>(new ProtectedFile(std::move(stored), check_value, 0, 0));
}

ProtectedFile::ProtectedFile(std::unique_ptr<File> stored, uint32_t check_value, uint64_t origin,
                             uint32_t chunks_per_block)
    : stored_(std::move(stored)),
      check_value_(check_value),
      origin_(origin),
      chunks_per_block_(chunks_per_block) {}

// Callers pass the same buffer as `in` and `out`, so the chunk routines must work in place.
void ProtectedFile::Unscramble(uint64_t chunk_start, const char* in, char* out) const {
  UnscrambleChunk(KeyOf(chunk_start), in, out);
}

void ProtectedFile::Scramble(uint64_t chunk_start, const char* in, char* out) const {
  ScrambleChunk(KeyOf(chunk_start), in, out);
}

// `chunk_start` must be a chunk boundary counted from origin_. In a .DB the key depends on the
// 1-based block and the 0-based chunk in it: with 16 chunks per block, chunk 35 is block 3, chunk
// 3. In a .MB all chunks share one key.
ChunkKey ProtectedFile::KeyOf(uint64_t chunk_start) const {
  if (chunks_per_block_ == 0) return MbChunkKey(check_value_);
  const uint64_t n = (chunk_start - origin_) / kScrambleChunk;
  return DbChunkKey(check_value_, static_cast<uint32_t>(n / chunks_per_block_ + 1),
                    static_cast<uint32_t>(n % chunks_per_block_));
}

// Boundaries count from origin_, not from the file's start. With chunk size C, origin_ + C + 1
// goes down to origin_ + C and, in AlignUp, up to origin_ + 2C; an offset in the header gives
// origin_ in both.
uint64_t ProtectedFile::AlignDown(uint64_t offset) const {
  if (offset <= origin_) return origin_;
  return origin_ + (offset - origin_) / kScrambleChunk * kScrambleChunk;
}

uint64_t ProtectedFile::AlignUp(uint64_t offset) const {
  const uint64_t down = AlignDown(offset);
  return down == offset || offset < origin_ ? down : down + kScrambleChunk;
}

Status ProtectedFile::ReadStoredChunk(uint64_t at, uint64_t want_end, char* chunk) const {
  Status s = stored_->ReadAt(at, kScrambleChunk, chunk);
  if (s.ok()) return s;
  // Either the bytes asked for run past the end (that error stands) or only
  // the chunk is cut short.
  uint64_t size = 0;
  Status z = stored_->Size(&size);
  if (!z.ok()) return z;
  if (want_end > size || size <= at) return s;
  // The missing tail is zeroed in its stored form, before unscrambling; the padding need not come
  // out as plain zeros.
  std::memset(chunk, 0, kScrambleChunk);
  return stored_->ReadAt(at, static_cast<size_t>(size - at), chunk);
}

Status ProtectedFile::ReadAt(uint64_t offset, size_t n, char* out) const {
  if (offset < origin_ || n == 0) {
    // The plain header part of the range. With origin_ 2048, 100 bytes from 2000 give a head of
    // 48, and the other 52 are read as chunks from 2048. An empty range also ends here, before any
    // rounding.
    const size_t head = static_cast<size_t>(std::min<uint64_t>(n, origin_ - std::min(offset, origin_)));
    if (head == n) return stored_->ReadAt(offset, n, out);
    Status s = stored_->ReadAt(offset, head, out);
    if (!s.ok()) return s;
    offset += head;
    out += head;
    n -= head;
  }
  // One read of the whole chunks covering the range, unscrambled where it
  // lands: in `out` itself when the range is whole chunks, else in a buffer
  // on the stack. A larger range cut across chunks is read in pieces rather
  // than copied once more.
  const uint64_t lo = AlignDown(offset), hi = AlignUp(offset + n);
  const size_t span = static_cast<size_t>(hi - lo);
  char small[16 * kScrambleChunk];
  char* buf = lo == offset && span == n ? out : small;
  if (buf == small && span > sizeof small) return ReadPiecewise(offset, n, out);
  // A failure may only mean that the final chunk is cut short, which ReadPiecewise tells apart
  // from a range past the end.
  if (!stored_->ReadAt(lo, span, buf).ok()) return ReadPiecewise(offset, n, out);
  for (size_t at = 0; at < span; at += kScrambleChunk) Unscramble(lo + at, buf + at, buf + at);
  if (buf != out) std::memcpy(out, buf + (offset - lo), n);
  return Status::OK();
}

Status ProtectedFile::ReadPiecewise(uint64_t offset, size_t n, char* out) const {
  const uint64_t end = offset + n;
  char stored[kScrambleChunk];
  // A chunk the range covers in part: through the buffers.
  auto partial = [&](uint64_t at) {
    Status s = ReadStoredChunk(at, end, stored);
    // Reads the caller's whole range again so that the error is the stored file's own for that
    // range, not for the widened chunk.
    if (!s.ok()) return s.IsCorruption() ? stored_->ReadAt(offset, n, out) : s;
    Unscramble(at, stored, stored);
    const uint64_t from = std::max(at, offset), to = std::min(at + kScrambleChunk, end);
    std::memcpy(out + (from - offset), stored + (from - at), static_cast<size_t>(to - from));
    return Status::OK();
  };
  // The max keeps the whole part from being negative when the range lies inside one chunk.
  const uint64_t whole_from = AlignUp(offset), whole_to = std::max(AlignDown(end), whole_from);
  // No whole chunk: the range sits in one chunk or straddles one boundary. With chunk size C and
  // origin_ 0, C/2 to 3C/2 rounds to C at both ends and takes two partial reads.
  if (whole_from == whole_to) {
    Status s = partial(AlignDown(offset));
    if (s.ok() && AlignDown(offset) + kScrambleChunk < end) s = partial(AlignDown(offset) + kScrambleChunk);
    return s;
  }
  if (offset < whole_from) {
    Status s = partial(AlignDown(offset));
    if (!s.ok()) return s;
  }
  // Whole chunks are read straight into `out` and unscrambled in place.
  char* whole = out + (whole_from - offset);
  Status s = stored_->ReadAt(whole_from, static_cast<size_t>(whole_to - whole_from), whole);
  if (!s.ok()) return s;
  for (uint64_t at = whole_from; at < whole_to; at += kScrambleChunk, whole += kScrambleChunk)
    Unscramble(at, whole, whole);
  return end > whole_to ? partial(whole_to) : Status::OK();
}

Status ProtectedFile::ReadPlain(uint64_t lo, uint64_t hi, uint64_t size, char* out) const {
  std::memset(out, 0, static_cast<size_t>(hi - lo));
  if (size <= lo) return Status::OK();
  const uint64_t have = std::min(hi, size);
  Status s = stored_->ReadAt(lo, static_cast<size_t>(have - lo), out);
  if (!s.ok()) return s;
  // Stops at the stored end: chunks beyond it are already plain zeros, and unscrambling them would
  // turn them into other bytes.
  for (uint64_t at = lo; at < have; at += kScrambleChunk) Unscramble(at, out + (at - lo), out + (at - lo));
  return Status::OK();
}

// `plain` must be whole chunks, and holds scrambled bytes afterwards.
Status ProtectedFile::WritePlain(uint64_t lo, std::string& plain) {
  for (size_t at = 0; at < plain.size(); at += kScrambleChunk)
    Scramble(lo + at, plain.data() + at, plain.data() + at);
  return stored_->WriteAt(lo, plain);
}

Status ProtectedFile::WriteAt(uint64_t offset, std::string_view data) {
  if (offset < origin_ || data.empty()) {
    const size_t head = static_cast<size_t>(
        std::min<uint64_t>(data.size(), origin_ - std::min(offset, origin_)));
    if (head == data.size()) return stored_->WriteAt(offset, data);
    Status s = stored_->WriteAt(offset, data.substr(0, head));
    if (!s.ok()) return s;
    offset += head;
    data.remove_prefix(head);
  }
  // Taken after the header part is written, as that may have lengthened the file.
  uint64_t size = 0;
  Status s = stored_->Size(&size);
  if (!s.ok()) return s;
  uint64_t lo = offset, hi = offset + data.size();
  WidenToStored(size, &lo, &hi);
  std::string plain(static_cast<size_t>(hi - lo), '\0');
  // The old bytes come first and the new data goes over them, so neighbours in the first and last
  // chunk survive.
  s = ReadPlain(lo, hi, size, plain.data());
  if (!s.ok()) return s;
  std::memcpy(plain.data() + (offset - lo), data.data(), data.size());
  return WritePlain(lo, plain);
}

Status ProtectedFile::Truncate(uint64_t size) {
  uint64_t current = 0;
  Status s = stored_->Size(&current);
  if (!s.ok()) return s;
  // Growing: the new bytes read as zeros, so they are stored scrambled.
  if (size > current && size > origin_) {
    // A file shorter than its header is first extended to origin_ by the stored file, unscrambled;
    // zeros from there on go through WriteAt.
    const uint64_t from = std::max(current, origin_);
    if (from > current) {
      s = stored_->Truncate(from);
      if (!s.ok()) return s;
    }
    return WriteAt(from, std::string(static_cast<size_t>(size - from), '\0'));
  }
  if (size <= origin_ || (size - origin_) % kScrambleChunk == 0) return stored_->Truncate(size);
  // The cut falls inside a chunk, so the chunk is rewritten whole and the file ends at `hi`, past
  // the size asked for: with chunk size C and origin_ 0, 5C/2 leaves 3C.
  const uint64_t lo = AlignDown(size), hi = lo + kScrambleChunk;
  std::string plain(kScrambleChunk, '\0');
  s = ReadPlain(lo, hi, current, plain.data());
  if (!s.ok()) return s;
  std::memset(plain.data() + (size - lo), 0, static_cast<size_t>(hi - size));
  s = WritePlain(lo, plain);
  if (!s.ok()) return s;
  return stored_->Truncate(hi);
}

// Widens a write to the stored bytes it changes. With chunk size C, origin_ 0 and a file of C
// bytes, a write inside the fourth chunk becomes C to 4C, gap included. A start in the header
// stays as it is, since plain bytes need no rounding.
void ProtectedFile::WidenToStored(uint64_t size, uint64_t* from, uint64_t* to) const {
  if (*to <= origin_) return;
  if (*from >= origin_) {
    *from = AlignDown(*from);
    // A write past the end also fills the gap up to it.
    if (*from > size) *from = AlignDown(size);
  }
  *to = AlignUp(*to);
}

}  // namespace paradox
