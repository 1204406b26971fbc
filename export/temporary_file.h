// A file written under a temporary name beside the one it becomes:
// ".NAME.XXXXXX" in NAME's folder (XXXXXX six letters or digits), created
// exclusively (never through a link) and locked (flock) for as long as its
// maker keeps it open. A killed export leaves such a file, and an SQLite
// one its "-journal" or "-wal" too; the lock tells those leftovers from the
// files of an export still running, so the next export to NAME can remove
// them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "paradox/status.h"

namespace tableexport {

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();  // closes and removes the file unless Keep() was called
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;

  // Creates ".NAME.XXXXXX" beside `target`, with the mode a new file gets
  // (0666 less the umask), locked.
  paradox::Status Create(const std::string& target);
  // Moves the file to `target`, replacing a file of that name, or only when
  // there is none (`replace` false; then an existing one is an error).
  // The file stays open and locked until Close().
  paradox::Status MoveTo(const std::string& target, bool replace);
  // Makes what was written to the file durable (before MoveTo, so that the
  // name never stands for less).
  paradox::Status Sync();
  // Starts writing what was written so far to disk, without waiting for
  // it, so that Sync has less left to wait for. Durability comes from Sync
  // alone.
  void StartWriteback();
  paradox::Status Close();
  // Leaves the file where it is (already moved, or to be removed elsewhere).
  void Keep() { path_.clear(); }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;    // empty once moved: nothing to remove
  std::string target_;  // named in errors
};

// The leftovers of killed exports in one folder: what looks like a
// temporary file of some target, or its journal, found in one pass over
// the folder.
class Leftovers {
 public:
  explicit Leftovers(const std::string& folder);

  // Removes the leftovers of an export to the file `name` of the folder: a
  // temporary file no live process holds locked, with its "-journal" and
  // "-wal", and such a journal whose temporary file is gone. Only regular
  // files, never a link; anything that cannot be removed is left alone.
  void RemoveFor(const std::string& name);

 private:
  std::string folder_;
  // By target name: the temporary files' names found, journals included.
  std::map<std::string, std::vector<std::string>> found_;
};

// Removes the leftovers of killed exports to `target` (a path).
void RemoveLeftoversOf(const std::string& target);

// Makes the folder's entries (names made, renamed, removed) durable.
paradox::Status SyncFolder(const std::string& folder);

}  // namespace tableexport
