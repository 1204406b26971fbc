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
  virtual Status WriteAt(uint64_t offset, std::string_view data) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Makes every completed write durable before returning.
  virtual Status Sync() = 0;
};

enum class OpenMode { kRead, kReadWrite, kCreate /* read-write, truncates */ };

// Advisory whole-file lock, held until the lock object is destroyed.
// Shared for readers, exclusive for a writer; never waits.
class FileLock {
 public:
  virtual ~FileLock() = default;
};
enum class LockKind { kShared, kExclusive };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // True when the file (and its folder, for files we may create) can be written.
  virtual bool CanWrite(const std::string& path) = 0;
  // Locked when another process holds a conflicting lock.
  virtual Status Lock(const std::string& path, LockKind kind, std::unique_ptr<FileLock>* lock) = 0;
  // Finds `dir/base.ext` matching the extension case-insensitively; empty if none.
  virtual std::string FindSibling(const std::string& db_path, std::string_view ext) = 0;
  virtual Status Remove(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status SyncDir(const std::string& dir) = 0;

  // The real file system of this machine.
  static FileSystem* Default();
};

}  // namespace paradox
