/*
 * Serves reads from one of two kept stretches and, when neither holds the range, decides how much
 * to read around it. That choice rests on the last range asked of the file, which ReadFile notes,
 * so fills and direct reads both steer the next decision. Whatever cannot be widened goes to the
 * file unchanged, and its status is the caller's answer. Writes forget both stretches and the
 * cached size first.
 */
#include "paradox/read_window_file.h"

#include <algorithm>
#include <cstring>

namespace paradox {

ReadWindowFile::ReadWindowFile(std::unique_ptr<File> file, uint32_t block_size, uint32_t max_window)
    : file_(std::move(file)), block_size_(block_size), max_window_(std::max(block_size, max_window)) {}

bool ReadWindowFile::ContinuesScan(uint64_t offset) const {
  // An empty range means there is no earlier read to continue.
  if (last_to_ == last_from_) return false;
  const uint64_t from = last_from_ / kPage * kPage;
  const uint64_t to = (last_to_ + kPage - 1) / kPage * kPage;
  // Another read in the same pages: a record after its block's header, a
  // value after its block's slot table.
  if (offset >= from && offset < to) return false;
  // Near counts in both directions. After a read of [8192, 12288) with a 131072-byte window,
  // offset 12288 continues the scan, while 143360 is too far.
  return offset + max_window_ > from && offset < to + max_window_;
}

Status ReadWindowFile::ReadFile(uint64_t offset, size_t n, char* out) const {
  last_from_ = offset;
  last_to_ = offset + n;
  return file_->ReadAt(offset, n, out);
}

Status ReadWindowFile::ReadAt(uint64_t offset, size_t n, char* out) const {
  if (const Window* w = Holding(offset, n)) {
    std::memcpy(out, w->bytes.data() + (offset - w->at), n);
    return Status::OK();
  }
  if (n == 0 || n > max_window_) return ReadFile(offset, n, out);
  uint64_t at, want;
  if (ContinuesScan(offset)) {
    at = offset / max_window_ * max_window_;
    // A read across the stretch's end starts from its own page instead: with 131072, 200 bytes at
    // 131000 start at 126976.
    if (offset + n > at + max_window_) at = offset / kPage * kPage;
    want = max_window_;
  } else if (block_size_ > 0) {
    at = offset / block_size_ * block_size_;
    want = block_size_;
  } else {
    return ReadFile(offset, n, out);
  }
  // Rounding down may leave the tail outside, as when a read crosses into the next block.
  want = std::max<uint64_t>(want, offset + n - at);
  if (file_size_ == kUnknown && !file_->Size(&file_size_).ok()) {
    file_size_ = kUnknown;
    return ReadFile(offset, n, out);
  }
  if (at >= file_size_) return ReadFile(offset, n, out);
  want = std::min(want, file_size_ - at);
  if (offset + n > at + want) return ReadFile(offset, n, out);
  recent_ = 1 - recent_;
  Window& w = kept_[recent_];
  if (w.bytes.size() < want) w.bytes.resize(static_cast<size_t>(want));
  // Emptied before the read, so a failed fill cannot leave half-replaced bytes that look valid.
  w.length = 0;
  if (!ReadFile(at, static_cast<size_t>(want), w.bytes.data()).ok()) return ReadFile(offset, n, out);
  w.at = at;
  w.length = static_cast<size_t>(want);
  std::memcpy(out, w.bytes.data() + (offset - at), n);
  return Status::OK();
}

Status ReadWindowFile::ReadStrided(uint64_t offset, uint64_t stride, size_t count, size_t n,
                                   char* out) const {
  for (const Window& w : kept_) {
    // Dividing first keeps (count - 1) * stride from overflowing.
    const bool held = count > 0 && n <= w.length && (count == 1 || stride <= w.length / (count - 1)) &&
                      w.Holds(offset, static_cast<size_t>((count - 1) * stride) + n);
    if (!held) continue;
    for (size_t i = 0; i < count; ++i)
      std::memcpy(out + i * n, w.bytes.data() + (offset + i * stride - w.at), n);
    return Status::OK();
  }
  return file_->ReadStrided(offset, stride, count, n, out);
}

Status ReadWindowFile::WriteAt(uint64_t offset, std::string_view data) {
  Drop();
  return file_->WriteAt(offset, data);
}

Status ReadWindowFile::Truncate(uint64_t size) {
  Drop();
  return file_->Truncate(size);
}

File* ReadWindowFile::stored() {
  // Whoever asks for the stored file may write it. Over a file that stores
  // its bytes as they are, that is this one, so its writes keep the window
  // right.
  Drop();
  File* stored = file_->stored();
  return stored == file_.get() ? this : stored;
}

}  // namespace paradox
