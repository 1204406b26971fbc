// Reading the file whose bytes become a BLOB value (set-blob, append @PATH).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "paradox/value_source.h"

namespace pdxtool {

// A regular file opened as the source of a value, read a range at a time
// (the engine streams it into the table). Its size is taken when it is
// opened; a file that shrinks while it is read fails the read, and the
// change is undone. A file that says it is shorter than it is (those of
// /proc) is read whole when it is opened.
class ValueFile : public paradox::ValueSource {
 public:
  ValueFile(int fd, uint64_t size, std::string path);
  ~ValueFile() override;
  ValueFile(const ValueFile&) = delete;
  ValueFile& operator=(const ValueFile&) = delete;

  uint64_t size() const override { return size_; }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override;
  // The first `n` bytes, or all of a shorter file; ToolError when the read fails.
  std::string FirstBytesOrThrow(size_t n) const;

 private:
  friend std::unique_ptr<ValueFile> OpenValueFileOrThrow(const std::string& path);

  int fd_;
  uint64_t size_;
  std::string path_;
  std::optional<std::string> held_;  // a file whose size cannot be trusted, read whole
};

// Opens the regular file at `path`. Anything else (a folder, a FIFO, a
// device) is a ToolError, so a value is never stored from a partial read.
std::unique_ptr<ValueFile> OpenValueFileOrThrow(const std::string& path);

// The whole content of the file, read as OpenValueFileOrThrow opens it: for
// values converted in memory (set-blob --picture).
std::string ReadValueFileOrThrow(const std::string& path);

}  // namespace pdxtool
