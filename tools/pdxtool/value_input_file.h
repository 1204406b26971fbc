// Reading the file whose bytes become a BLOB value (set-blob, append @PATH).
#pragma once

#include <string>

namespace pdxtool {

// The whole content of the regular file at `path`. Anything else (a folder,
// a FIFO, a device) or a read that fails before the end is a ToolError, so a
// value is never stored from a partial or empty read.
std::string ReadValueFileOrThrow(const std::string& path);

}  // namespace pdxtool
