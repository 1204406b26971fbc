#include "export/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string_view>

namespace tableexport {

namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLength = 6;
constexpr std::string_view kJournalSuffixes[] = {"-journal", "-wal"};

paradox::Status Failed(const char* what, const std::string& path) {
  return paradox::Status::IOError(std::string(what) + " " + path + ": " + std::strerror(errno));
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string out;
  for (size_t i = 0; i < kSuffixLength; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
  return out;
}

// "NAME" when `entry` is ".NAME.XXXXXX", empty otherwise.
std::string TargetOf(std::string_view entry) {
  if (entry.size() < kSuffixLength + 3 || entry[0] != '.') return {};
  const size_t dot = entry.size() - kSuffixLength - 1;
  if (entry[dot] != '.') return {};
  for (char c : entry.substr(dot + 1))
    if (std::strchr(kLetters, c) == nullptr || c == '\0') return {};
  return std::string(entry.substr(1, dot - 1));
}

// The temporary file's name a journal `entry` belongs to, or empty.
std::string_view WithoutJournalSuffix(std::string_view entry) {
  for (std::string_view suffix : kJournalSuffixes)
    if (entry.size() > suffix.size() && entry.substr(entry.size() - suffix.size()) == suffix)
      return entry.substr(0, entry.size() - suffix.size());
  return {};
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes the temporary file at `path` when no live process holds it
// locked, checking that the name still names the file that was locked.
bool RemoveIfAbandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool removed = false;
  struct stat held, named;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), target_(std::move(other.target_)) {
  other.fd_ = -1;
  other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    this->~TemporaryFile();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    target_ = std::move(other.target_);
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

paradox::Status TemporaryFile::Create(const std::string& target) {
  const std::filesystem::path p(target);
  const std::string stem = (p.parent_path() / ("." + p.filename().string() + ".")).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + RandomSuffix();
    // 0666: the umask makes it the mode any new file gets.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return Failed("cannot create", target);
    }
    // The lock marks the file as in use; a cleanup that removed it between
    // its creation and the lock leaves it without a name: make another.
    struct stat st;
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
      const int err = errno;
      ::unlink(path.c_str());
      ::close(fd);
      errno = err;
      return Failed("cannot create", target);
    }
    if (st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    path_ = path;
    target_ = target;
    return paradox::Status::OK();
  }
  errno = EEXIST;
  return Failed("cannot create", target);
}

paradox::Status TemporaryFile::MoveTo(const std::string& target, bool replace) {
  if (replace) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return Failed("cannot replace", target);
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without RENAME_NOREPLACE: a hard link fails the same
    // way when the name is taken.
    if (errno != EINVAL && errno != ENOSYS) return Failed("cannot create", target);
    if (::link(path_.c_str(), target.c_str()) != 0) return Failed("cannot create", target);
    ::unlink(path_.c_str());
  }
  path_.clear();
  return paradox::Status::OK();
}

paradox::Status TemporaryFile::Sync() {
  if (::fsync(fd_) != 0) return Failed("cannot write", target_);
  return paradox::Status::OK();
}

void TemporaryFile::StartWriteback() {
  if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

paradox::Status TemporaryFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return Failed("cannot write", target_);
  return paradox::Status::OK();
}

Leftovers::Leftovers(const std::string& folder) : folder_(folder.empty() ? "." : folder) {
  DIR* dir = ::opendir(folder_.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry.empty() || entry[0] != '.') continue;
    std::string_view temporary = WithoutJournalSuffix(entry);
    std::string target = TargetOf(temporary.empty() ? entry : temporary);
    if (!target.empty()) found_[target].emplace_back(entry);
  }
  ::closedir(dir);
}

void Leftovers::RemoveFor(const std::string& name) {
  const auto it = found_.find(name);
  if (it == found_.end()) return;
  std::set<std::string> kept;  // temporary files still in use
  for (const std::string& entry : it->second)
    if (WithoutJournalSuffix(entry).empty() && !RemoveIfAbandoned(folder_ + "/" + entry)) kept.insert(entry);
  for (const std::string& entry : it->second) {
    const std::string temporary(WithoutJournalSuffix(entry));
    if (temporary.empty() || kept.count(temporary) > 0) continue;
    // A journal whose temporary file is there (made since the folder was
    // read) belongs to a live export.
    struct stat st;
    if (::lstat((folder_ + "/" + temporary).c_str(), &st) == 0 && !RemoveIfAbandoned(folder_ + "/" + temporary))
      continue;
    const std::string path = folder_ + "/" + entry;
    if (IsRegularFile(path)) ::unlink(path.c_str());
  }
  found_.erase(it);
}

void RemoveLeftoversOf(const std::string& target) {
  Leftovers(FolderOf(target)).RemoveFor(std::filesystem::path(target).filename().string());
}

paradox::Status SyncFolder(const std::string& folder) {
  const std::string path = folder.empty() ? "." : folder;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed("cannot sync folder", path);
  // Some file systems cannot sync a folder (EINVAL); their entries are
  // as durable as they get.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok ? paradox::Status::OK() : Failed("cannot sync folder", path);
}

}  // namespace tableexport
