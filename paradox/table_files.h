// The files that make up one table, found on disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/file.h"

namespace paradox {

// Every existing file of the table `db_path` names: its .DB, .MB, .PX,
// .Xnn/.XGn and .Ynn/.YGn, each matched in any letter case, the .DB first
// when there is one. Empty when the table does not exist. Index numbers are
// looked for up to `num_fields` (a table's field count, when known).
// Links count as files, dangling or not.
std::vector<std::string> FindTableFiles(FileSystem* fs, const std::string& db_path,
                                        uint16_t num_fields = 255);

// The .DB `db_path` names as it is spelled on disk: `db_path` itself when
// that file (or link) is there, else the same name in another letter case
// (as FileSystem::FindSibling finds it); `db_path` when there is neither.
std::string FindTableDb(FileSystem* fs, const std::string& db_path);

// "CUSTOMER" for ".../CUSTOMER.DB", for messages.
std::string TableName(const std::string& db_path);

}  // namespace paradox
