// BLOB values that move in bounded pieces: a value read from a source (a
// file the user names) instead of held in memory, and read out into a sink
// a piece at a time. A value of 250 MB never needs 250 MB of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "paradox/status.h"

namespace paradox {

// The largest piece a streamed value is read or written in. A whole number
// of .MB blocks, so that each piece of a block run covers whole scrambled
// chunks of a protected table.
constexpr size_t kValuePiece = size_t{1} << 20;

// The bytes of a value, read a range at a time. The size must not change
// while a change reads it; a source that shrinks fails its reads, and the
// change with them.
class ValueSource {
 public:
  virtual ~ValueSource() = default;
  virtual uint64_t size() const = 0;
  // Exactly `n` bytes at `offset` (offset + n <= size()).
  virtual Status ReadAt(uint64_t offset, size_t n, char* out) const = 0;
};

// A value already in memory; `bytes` must outlive the source.
class MemoryValueSource : public ValueSource {
 public:
  explicit MemoryValueSource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    if (offset > bytes_.size() || n > bytes_.size() - offset)
      return Status::InvalidArgument("read past the end of a value");
    bytes_.copy(out, n, static_cast<size_t>(offset));
    return Status::OK();
  }

 private:
  std::string_view bytes_;
};

// Takes the pieces of a value in order, each at most kValuePiece bytes; a
// failure stops the read and is its result.
using ValueSink = std::function<Status(std::string_view piece)>;

}  // namespace paradox
