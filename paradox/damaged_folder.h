// Keeping a damaged table's files: copied, as stored, into a folder of
// their own beside the table before a repair replaces them.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

// "DIR/NAME.damaged-YYYYMMDD-HHMMSS" for the table at `db_path`, at `when`
// (local time).
std::string DamagedFolderPath(const std::string& db_path, std::time_t when);

// Creates `folder` (which must not exist) and copies each of `files` into
// it under its own name, a piece at a time, each new file created
// exclusively and synced, then the folder and its parent synced.
Status CopyIntoFolder(FileSystem* fs, const std::vector<std::string>& files,
                      const std::string& folder);

}  // namespace paradox
