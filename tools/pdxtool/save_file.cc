#include "tools/pdxtool/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pdxtool {

SaveFile::~SaveFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

paradox::Status SaveFile::Error(const std::string& what) const {
  return paradox::Status::IOError(what + " " + path_ + ": " + std::strerror(errno));
}

paradox::Status SaveFile::Open() {
  const std::filesystem::path p(path_);
  std::string pattern = (p.parent_path() / ("." + p.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkstemp(name.data());
  if (fd_ < 0) return Error("cannot create");
  temp_path_ = name.data();
  // mkstemp makes the file private; the saved one gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) return Error("cannot create");
  return paradox::Status::OK();
}

paradox::Status SaveFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Error("cannot write");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return paradox::Status::OK();
}

paradox::Status SaveFile::Commit() {
  if (fsync(fd_) != 0) return Error("cannot write");
  if (close(fd_) != 0) {
    fd_ = -1;
    return Error("cannot write");
  }
  fd_ = -1;
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) return Error("cannot replace");
  temp_path_.clear();
  const std::string dir = std::filesystem::path(path_).parent_path().string();
  const int d = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (d >= 0) {
    fsync(d);
    close(d);
  }
  return paradox::Status::OK();
}

}  // namespace pdxtool
