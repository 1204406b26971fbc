#include "export/output_buffer.h"

#include <algorithm>
#include <cstring>

namespace tableexport {

OutputBuffer::OutputBuffer(size_t capacity)
    : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

void OutputBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  char* at = Room(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  Commit(at + bytes.size());
}

void OutputBuffer::Grow(size_t n) {
  const size_t capacity = std::max(capacity_ * 2, size_ + n);
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace tableexport
