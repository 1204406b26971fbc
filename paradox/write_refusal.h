// Refusals checked before a change touches any file.
#pragma once

#include <string>

#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

// `refused` when an earlier failure made writes stick refused; ReadOnly for a
// table opened read-only or write-protected in its header.
Status WriteRefusal(const Status& refused, bool writable, const TableHeader& h);

// How the engine stores the indexes of a protected table is not known, so
// a change that would rewrite them is refused before anything is written.
Status ProtectedIndexRefusal(FileSystem* fs, const std::string& db_path, const TableHeader& h);

}  // namespace paradox
