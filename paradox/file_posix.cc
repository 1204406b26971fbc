// POSIX implementation of the file layer: pread/pwrite, fcntl locks, fsync.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "paradox/file.h"
#include "paradox/read_ring.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

// `writing`: a refused permission means the file is read-only; when only
// reading, it is an I/O error like any other.
Status PosixError(const std::string& what, const std::string& path, int err,
                  bool writing = true) {
  // O_NOFOLLOW met a link where a file to write was expected.
  if (writing && err == ELOOP)
    return Status::ReadOnly(BaseName(path) + " is a symbolic link; changes are not written through links");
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
  static constexpr size_t kPiecesTogether = 8;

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

  // A read call costs more than the few bytes of a block header: past a
  // handful of pieces they go to the kernel together.
  Status ReadStrided(uint64_t offset, uint64_t stride, size_t count, size_t n,
                     char* out) const override {
    std::vector<char> whole;
    if (count >= kPiecesTogether && !ReadPiecesTogether(fd_, offset, stride, count, n, out, &whole)) {
      whole.clear();
    }
    for (size_t i = 0; i < count; ++i) {
      if (!whole.empty() && whole[i]) continue;
      Status s = ReadAt(offset + i * stride, n, out + i * n);
      if (!s.ok()) return s;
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

// The two locks are single bytes far past the end of any .DB (at most
// 65,535 blocks of 32 KiB), so no data byte is ever locked. Open file
// description locks belong to the descriptor, not the process: two opens in
// one program conflict like two programs, and closing an unrelated
// descriptor of the same file releases nothing.
constexpr off_t kWriterLockByte = off_t{1} << 40;
constexpr off_t kDataLockByte = kWriterLockByte + 1;
// How long a reader waits for a change under way, or a change for readers.
constexpr std::chrono::milliseconds kDataLockPatience(2000);

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing the description releases its locks

 private:
  int fd_;
};

// Opens `path` only when it is a regular file. The open does not wait (a
// FIFO or a device would block or act on opening); the kind is checked on
// the descriptor itself, then blocking I/O is restored.
Status OpenRegular(const std::string& path, int flags, bool writing, int* out) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
  if (fd < 0) return PosixError("Cannot open", path, errno, writing);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return PosixError("Cannot open", path, err, writing);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) return Status::NotATable(BaseName(path) + " is a folder, not a table");
    return Status::IOError("Cannot open " + BaseName(path) + ": not a regular file");
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    int err = errno;
    ::close(fd);
    return PosixError("Cannot open", path, err, writing);
  }
  *out = fd;
  return Status::OK();
}

class PosixFileSystem : public FileSystem {
 public:
  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kRead: flags |= O_RDONLY; break;
      // A file is written only as itself, never through a link: a link
      // among a table's files could point anywhere.
      case OpenMode::kReadWrite: flags |= O_RDWR | O_NOFOLLOW; break;
      case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    int fd = -1;
    Status s = OpenRegular(path, flags, mode != OpenMode::kRead, &fd);
    if (!s.ok()) return s;
    file->reset(new PosixFile(fd, path));
    return Status::OK();
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  bool IsLink(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  bool CanWrite(const std::string& path) override {
    if (::access(DirOf(path).c_str(), W_OK) != 0) return false;
    if (Exists(path) && ::access(path.c_str(), W_OK) != 0) return false;
    return true;
  }

  Status Lock(const std::string& path, LockKind kind, std::unique_ptr<FileLock>* lock) override {
    // A write lock needs a descriptor open for writing (never through a
    // link); only readers can do with less.
    const bool shared = kind == LockKind::kShared;
    int fd = -1;
    Status s = OpenRegular(path, (shared ? O_RDONLY : O_RDWR | O_NOFOLLOW) | O_CLOEXEC, !shared, &fd);
    if (!s.ok()) return s;
    struct flock fl = {};
    fl.l_type = shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kind == LockKind::kShared || kind == LockKind::kWrite ? kDataLockByte : kWriterLockByte;
    fl.l_len = kind == LockKind::kExclusive ? 2 : 1;
    // The data lock changes hands between readers and single changes, each
    // over in moments: it is waited for a little before it counts as held.
    // The writer lock is a program's for as long as it has the table open.
    const bool patient = kind == LockKind::kShared || kind == LockKind::kWrite;
    const auto deadline = std::chrono::steady_clock::now() + kDataLockPatience;
    auto pause = std::chrono::microseconds(500);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
      int err = errno;
      if (err == EINTR) continue;
      if ((err == EAGAIN || err == EACCES) && patient && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(8));
        continue;
      }
      ::close(fd);
      if (err == EAGAIN || err == EACCES) {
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

  Status CreateDir(const std::string& path) override {
    if (::mkdir(path.c_str(), 0777) != 0) return PosixError("Cannot create the folder", path, errno);
    return Status::OK();
  }

  Status CopyPermissions(const std::string& like, const std::string& path) override {
    struct stat st;
    if (::lstat(like.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Status::OK();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return PosixError("Cannot open", path, errno);
    int r = ::fchmod(fd, st.st_mode & 07777);
    int err = errno;
    ::close(fd);
    if (r != 0) return PosixError("Cannot set the permissions of", path, err);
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
