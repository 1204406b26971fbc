// Helpers for building Status values.
#pragma once

#include <string>

#include "paradox/status.h"

namespace paradox {

// The same kind of error with `prefix` put in front of its message
// (typically the file name: "CUSTOMER.DB: ...").
Status Annotate(const Status& s, const std::string& prefix);

// The last component of a path, for messages.
std::string BaseName(const std::string& path);

// The folder part of a path ("." when there is none).
std::string DirName(const std::string& path);

}  // namespace paradox
