// Output gathered in memory and written out in pieces, for commands that
// write a lot in small bits (dump, CSV export): values are written at a pointer into
// room asked for beforehand, with no check or copy per bit.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tableexport {

class OutputBuffer {
 public:
  explicit OutputBuffer(size_t capacity);

  // Where `n` more bytes go; the buffer grows when it has less room.
  char* Room(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  // The bytes up to `end` (in the last Room) are written.
  void Commit(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view bytes);

  std::string_view view() const { return {data_.get(), size_}; }
  size_t size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  void Grow(size_t n);

  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_;
};

}  // namespace tableexport
