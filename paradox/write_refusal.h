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

// ReadOnly, naming the file, when a file of the table `db_path` (.DB, .MB,
// .PX, .Xnn, .Ynn, .XGn, .YGn, looked for up to `num_fields`) or its
// journal is a symbolic link: the engine writes nothing through a link,
// which could point anywhere. The table stays readable.
Status LinkRefusal(FileSystem* fs, const std::string& db_path, uint16_t num_fields);

// How the vendor engine stores the indexes of a protected table is not known, so
// a change that would rewrite them is refused before anything is written.
Status ProtectedIndexRefusal(FileSystem* fs, const std::string& db_path, const TableHeader& h);

}  // namespace paradox
