// POSIX implementation of the file layer: pread/pwrite, flock, fsync.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include "paradox/file.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

// `writing`: a refused permission means the file is read-only; when only
// reading, it is an I/O error like any other.
Status PosixError(const std::string& what, const std::string& path, int err,
                  bool writing = true) {
  std::string m = what + " " + BaseName(path) + ": " + std::strerror(err);
  if (err == ENOENT) return Status::NotFound(m);
  if (writing && (err == EACCES || err == EPERM || err == EROFS)) return Status::ReadOnly(m);
  return Status::IOError(m);
}

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  Status Size(uint64_t* size) const override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return PosixError("Cannot read the size of", path_, errno, false);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::OK();
  }

  Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError("Cannot read", path_, errno, false);
      }
      if (r == 0) {
        return Status::Corruption(BaseName(path_) + " ends at offset " +
                                  std::to_string(offset + done) + ", before the data it should hold");
      }
      done += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status WriteAt(uint64_t offset, std::string_view data) override {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return PosixError("Cannot write", path_, errno);
      }
      done += static_cast<size_t>(r);
    }
    return Status::OK();
  }

  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      return PosixError("Cannot truncate", path_, errno);
    }
    return Status::OK();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return PosixError("Cannot flush", path_, errno);
    return Status::OK();
  }

 private:
  int fd_;
  std::string path_;
};

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return PosixError("Cannot open", path, errno, mode != OpenMode::kRead);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::NotATable(BaseName(path) + " is a folder, not a table");
    }
    file->reset(new PosixFile(fd, path));
    return Status::OK();
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  bool CanWrite(const std::string& path) override {
    if (::access(DirOf(path).c_str(), W_OK) != 0) return false;
    if (Exists(path) && ::access(path.c_str(), W_OK) != 0) return false;
    return true;
  }

  Status Lock(const std::string& path, LockKind kind, std::unique_ptr<FileLock>* lock) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return PosixError("Cannot lock", path, errno, false);
    int op = (kind == LockKind::kShared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    while (::flock(fd, op) != 0) {
      int err = errno;
      if (err == EINTR) continue;
      ::close(fd);
      if (err == EWOULDBLOCK) {
        return Status::Locked(BaseName(path) + " is in use by another program");
      }
      return PosixError("Cannot lock", path, err);
    }
    lock->reset(new PosixLock(fd));
    return Status::OK();
  }

  std::string FindSibling(const std::string& db_path, std::string_view ext) override {
    const std::string dir = DirOf(db_path);
    std::string base = BaseName(db_path);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    const std::string wanted = base + "." + std::string(ext);
    const std::string prefix = db_path.find('/') == std::string::npos ? "" : dir + "/";
    // The exact spelling first, then any letter case.
    if (Exists(prefix + wanted)) return prefix + wanted;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return "";
    std::string found;
    while (struct dirent* e = ::readdir(d)) {
      if (::strcasecmp(e->d_name, wanted.c_str()) == 0) {
        found = prefix + e->d_name;
        break;
      }
    }
    ::closedir(d);
    return found;
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError("Cannot remove", path, errno);
    return Status::OK();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return PosixError("Cannot rename", from, errno);
    return Status::OK();
  }

  Status SyncDir(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return PosixError("Cannot open folder", dir, errno);
    int r = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (r != 0) return PosixError("Cannot flush folder", dir, err);
    return Status::OK();
  }
};

}  // namespace

FileSystem* FileSystem::Default() {
  static PosixFileSystem* fs = new PosixFileSystem();
  return fs;
}

}  // namespace paradox
