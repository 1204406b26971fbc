#include "tools/pdxtool/value_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/pdxtool/command.h"

namespace pdxtool {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw ToolError(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

ValueFile::ValueFile(int fd, uint64_t size, std::string path)
    : fd_(fd), size_(size), path_(std::move(path)) {}

ValueFile::~ValueFile() { ::close(fd_); }

paradox::Status ValueFile::ReadAt(uint64_t offset, size_t n, char* out) const {
  if (held_) {
    if (offset > held_->size() || n > held_->size() - offset)
      return paradox::Status::InvalidArgument("read past the end of " + path_);
    held_->copy(out, n, static_cast<size_t>(offset));
    return paradox::Status::OK();
  }
  while (n > 0) {
    const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) continue;
      return paradox::Status::IOError("cannot read " + path_ + ": " + std::strerror(errno));
    }
    if (got == 0)
      return paradox::Status::IOError("cannot read " + path_ + ": it became shorter while it was read");
    out += got;
    offset += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return paradox::Status::OK();
}

std::string ValueFile::FirstBytesOrThrow(size_t n) const {
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(n, size_)), '\0');
  const paradox::Status s = ReadAt(0, bytes.size(), bytes.data());
  if (!s.ok()) throw ToolError(s.message());
  return bytes;
}

std::unique_ptr<ValueFile> OpenValueFileOrThrow(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer is refused below instead of
  // waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(path, "cannot read", errno);
  // Owns the descriptor from here on, closing it when a check below throws.
  auto file = std::make_unique<ValueFile>(fd, 0, path);
  struct stat st;
  if (::fstat(fd, &st) != 0) Fail(path, "cannot read", errno);
  if (S_ISDIR(st.st_mode)) throw ToolError("cannot read " + path + ": it is a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw ToolError("cannot read " + path + ": it is not a regular file");
  file->size_ = static_cast<uint64_t>(st.st_size);
  // Files of /proc and /sys say 0 bytes and hold more: a byte past the size
  // means the size cannot be trusted, and the file (small, such files are)
  // is read whole. A read that fails here fails the command.
  char past;
  ssize_t n;
  while ((n = ::pread(fd, &past, 1, st.st_size)) < 0 && errno == EINTR) {
  }
  if (n < 0) Fail(path, "cannot read", errno);
  if (n > 0) {
    std::string bytes;
    char buf[65536];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(fd, buf, sizeof buf, at);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(path, "cannot read", errno);
      if (got == 0) break;
      bytes.append(buf, static_cast<size_t>(got));
      at += got;
    }
    file->size_ = bytes.size();
    file->held_ = std::move(bytes);
  }
  return file;
}

std::string ReadValueFileOrThrow(const std::string& path) {
  auto file = OpenValueFileOrThrow(path);
  std::string bytes(static_cast<size_t>(file->size()), '\0');
  const paradox::Status s = file->ReadAt(0, bytes.size(), bytes.data());
  if (!s.ok()) throw ToolError(s.message());
  return bytes;
}

}  // namespace pdxtool
