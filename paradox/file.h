// The engine's only contact with the operating system. A port replaces
// file_posix.cc alone; tests wrap a File to fail or stop after N writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "paradox/status.h"

namespace paradox {

class File {
 public:
  virtual ~File() = default;
  virtual Status Size(uint64_t* size) const = 0;
  // Reads exactly n bytes at offset; a short file is Corruption, not a short read.
  virtual Status ReadAt(uint64_t offset, size_t n, char* out) const = 0;
  // Reads `count` pieces of n bytes, the i-th at offset + i * stride, into
  // out + i * n, failing as ReadAt does for the first piece that fails: the
  // headers of many blocks at once, without reading the blocks. Files that
  // can do many small reads for less than a call each override it.
  virtual Status ReadStrided(uint64_t offset, uint64_t stride, size_t count, size_t n,
                             char* out) const {
    for (size_t i = 0; i < count; ++i) {
      Status s = ReadAt(offset + i * stride, n, out + i * n);
      if (!s.ok()) return s;
    }
    return Status::OK();
  }
  virtual Status WriteAt(uint64_t offset, std::string_view data) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Makes every completed write durable before returning.
  virtual Status Sync() = 0;

  // A file that stores its bytes transformed (a protected table's scrambled
  // chunks) rewrites whole stored units: a write of [*from, *to), in a file
  // of `size` bytes, changes [*from, *to) as widened here, in stored().
  // Journals save that range as stored, so they never hold plain bytes.
  virtual File* stored() { return this; }
  // True when the bytes written are the bytes stored (not a protected
  // table's file): what was written need not be read back to be summed.
  virtual bool StoresAsWritten() const { return true; }
  virtual void WidenToStored(uint64_t size, uint64_t* from, uint64_t* to) const {
    (void)size, (void)from, (void)to;
  }
};

// A File that forwards to one it does not own: for a layer (a protected
// table's scrambling) over a file another owner keeps, such as the
// temporary file a replacement writes.
class BorrowedFile : public File {
 public:
  explicit BorrowedFile(File* f) : f_(f) {}
  Status Size(uint64_t* size) const override { return f_->Size(size); }
  Status ReadAt(uint64_t offset, size_t n, char* out) const override { return f_->ReadAt(offset, n, out); }
  Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
  Status Truncate(uint64_t size) override { return f_->Truncate(size); }
  Status Sync() override { return f_->Sync(); }

 private:
  File* f_;
};

// kReadWrite and kCreate never open a symbolic link (ReadOnly, naming it).
// kCreate makes a new file: it fails when anything, a link included, has the
// name already; a caller that replaces a leftover removes it first (which
// removes a link itself, not what it points to).
enum class OpenMode { kRead, kReadWrite, kCreate };

// Advisory lock on a table's .DB, held until the lock object is destroyed.
// Two locks live side by side: the writer lock, which one
// program at a time holds while it has the table open for writing, and the
// data lock, which readers share while they have the table open and a
// writer takes alone for each change it makes. So readers come and go while
// a writer has the table, a second writer is refused, and a reader never
// sees a change half made (the writer cannot start one while any reader has
// the table open).
class FileLock {
 public:
  virtual ~FileLock() = default;
};
enum class LockKind {
  kShared,     // a reader: the data lock, shared
  kWriter,     // a writer's session: the writer lock
  kWrite,      // one change by the holder of kWriter: the data lock, alone
  kExclusive,  // sole use (rolling back, replacing files): both locks, alone
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` itself is a symbolic link (dangling or not). The engine
  // never writes through one: a link among a table's files could send its
  // bytes anywhere the link points.
  virtual bool IsLink(const std::string& path) { (void)path; return false; }
  // True when the file (and its folder, for files we may create) can be written.
  virtual bool CanWrite(const std::string& path) = 0;
  // Locked when another program (or another open of the file) holds a
  // conflicting lock: at once for the writer lock, after a short wait for
  // the data lock alone (kShared, kWrite), which readers and single changes
  // hold only for moments. Every kind but kShared needs write access to the
  // file (ReadOnly otherwise): a program that cannot write the .DB can
  // only read, so it takes kShared.
  virtual Status Lock(const std::string& path, LockKind kind, std::unique_ptr<FileLock>* lock) = 0;
  // Finds `dir/base.ext` matching the extension case-insensitively; empty if none.
  virtual std::string FindSibling(const std::string& db_path, std::string_view ext) = 0;
  virtual Status Remove(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status SyncDir(const std::string& dir) = 0;
  // Makes the folder `path` (its parent must exist); fails when anything
  // has that name already.
  virtual Status CreateDir(const std::string& path) = 0;
  // Gives the file `path` the permission bits of the regular file `like`
  // (nothing when `like` is missing or not one): a file put in place of
  // another keeps who may read and write it. Never through a link.
  virtual Status CopyPermissions(const std::string& like, const std::string& path) {
    (void)like;
    (void)path;
    return Status::OK();
  }

  // The real file system of this machine.
  static FileSystem* Default();
};

}  // namespace paradox
