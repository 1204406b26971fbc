// Finding a table's secondary indexes and reading data-format files
// (.Xnn/.XGn share the .DB layout) record by record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

struct SecondaryIndexFiles {
  std::string x_path;  // .Xnn / .XGn
  std::string y_path;  // .Ynn / .YGn, empty when missing
};

// Looks for NAME.Xnn (nn = a field number, decimal or hex) and NAME.XGn
// next to `db_path`, each with its .Y partner. A .Y without its .X is
// returned with an empty x_path.
std::vector<SecondaryIndexFiles> FindSecondaryIndexes(FileSystem* fs, const std::string& db_path,
                                                      uint16_t num_fields);

// Every record of a data-format file in chain order, with the number of the
// block holding it. Corruption on a broken chain.
Status ReadChainRecords(const File& file, uint64_t file_size, const TableHeader& header,
                        std::vector<std::string>* records, std::vector<uint32_t>* blocks);

// Reads block `n` whole; a block not wholly inside the file is Corruption.
Status ReadBlock(const File& file, uint64_t file_size, const TableHeader& header, uint32_t n,
                 std::string* block);

}  // namespace paradox
