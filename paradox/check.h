// Verifying a table's files the way a strict reader would: header against
// file size, the block chain and free list, every BLOB pointer and the .MB
// blocks and free list, the primary index and the secondary indexes.
#pragma once

#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

// Appends one line per problem found to `problems`. The returned Status is
// not OK only when the table cannot be checked at all (missing, not a
// table, protected and not opened by the password); space that is free but
// not listed as free (leaked) is not a problem.
Status CheckTable(const std::string& path, std::vector<std::string>* problems);
Status CheckTable(FileSystem* fs, const std::string& path, std::vector<std::string>* problems);
// A protected table is checked through its password (UTF-8): without it the
// result is Encrypted, with a wrong one WrongPassword.
Status CheckTable(const std::string& path, const std::string& password,
                  std::vector<std::string>* problems);
Status CheckTable(FileSystem* fs, const std::string& path, const std::string& password,
                  std::vector<std::string>* problems);

}  // namespace paradox
