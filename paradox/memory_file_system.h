// A FileSystem held in memory, for tests and the fuzzer. Paths are plain
// keys; folders are implied by the part before the last '/'.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "paradox/file.h"

namespace paradox {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Puts a whole file in place, replacing any earlier one.
  void SetFile(const std::string& path, std::string bytes);
  // The current bytes of a file, or "" when there is none.
  std::string GetFile(const std::string& path) const;
  // Every file's path, in order.
  std::vector<std::string> Paths() const;
  // Files listed here cannot be opened for writing (CanWrite is false).
  void SetReadOnly(const std::string& path, bool read_only);
  // `path` becomes a symbolic link to the existing file `target`: its bytes
  // are the target's, and IsLink(path) is true.
  void SetLink(const std::string& path, const std::string& target);

  Status Open(const std::string& path, OpenMode mode, std::unique_ptr<File>* file) override;
  bool Exists(const std::string& path) override;
  bool IsLink(const std::string& path) override { return links_.count(path) != 0; }
  bool CanWrite(const std::string& path) override;
  Status Lock(const std::string& path, LockKind kind, std::unique_ptr<FileLock>* lock) override;
  std::string FindSibling(const std::string& db_path, std::string_view ext) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status SyncDir(const std::string& dir) override;
  // Folders are implied by the paths: only a file of that name is in the way.
  Status CreateDir(const std::string& path) override;

  struct Node;
  struct LockState;

 private:
  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<std::string, std::shared_ptr<LockState>> locks_;
  std::set<std::string> links_;
};

}  // namespace paradox
