// Putting a table's files in place all at once, or not at all.
#pragma once

#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

struct NewFile {
  std::string path;   // where it ends up
  std::string bytes;  // its whole content
};

// Writes each of `files` (the table's .DB first, then its companions) whole
// under a temporary name beside its final one and syncs it; then removes the
// .DB's journal (it belongs to the files being replaced), renames the new
// files into place, the .DB first, removes the `obsolete` files that no new
// file replaced, and syncs the folder. The new .DB is locked from before its
// rename until the end, so no other program opens it half-installed.
//
// The caller holds the old table's exclusive lock. A failure before the
// .DB's rename (a full disk) removes every temporary file and leaves the
// old files as they were; a failure after it is reported as such.
Status ReplaceTableFiles(FileSystem* fs, const std::vector<NewFile>& files,
                         const std::vector<std::string>& obsolete);

}  // namespace paradox
