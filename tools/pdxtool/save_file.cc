#include "tools/pdxtool/save_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace pdxtool {

paradox::Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return paradox::Status::IOError("cannot write " + path + ": " + std::strerror(errno));
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return paradox::Status::OK();
}

paradox::Status SaveFile::Open() {
  tableexport::RemoveLeftoversOf(path_);
  return temp_.Create(path_);
}

paradox::Status SaveFile::Write(std::string_view bytes) { return WriteAll(temp_.fd(), bytes, path_); }

paradox::Status SaveFile::Commit() {
  if (::fsync(temp_.fd()) != 0)
    return paradox::Status::IOError("cannot write " + path_ + ": " + std::strerror(errno));
  paradox::Status s = temp_.MoveTo(path_, true);
  if (s.ok()) s = temp_.Close();
  if (s.ok()) s = tableexport::SyncFolder(std::filesystem::path(path_).parent_path().string());
  return s;
}

}  // namespace pdxtool
