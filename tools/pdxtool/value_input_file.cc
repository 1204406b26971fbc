#include "tools/pdxtool/value_input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/pdxtool/command.h"

namespace pdxtool {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& path, const char* what, int err) {
  throw ToolError(std::string(what) + " " + path + ": " + std::strerror(err));
}

}  // namespace

std::string ReadValueFileOrThrow(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer is refused below instead of
  // waiting for one.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) Fail(path, "cannot read", errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) Fail(path, "cannot read", errno);
  if (S_ISDIR(st.st_mode)) throw ToolError("cannot read " + path + ": it is a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw ToolError("cannot read " + path + ": it is not a regular file");
  std::string bytes;
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(path, "cannot read", errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace pdxtool
