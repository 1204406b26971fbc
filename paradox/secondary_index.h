// Finding a table's secondary indexes and reading data-format files
// (.Xnn/.XGn share the .DB layout) record by record.
#pragma once

#include <cstdint>
#include <functional>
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

// The DB fields (0-based) that the leading fields of a secondary index file
// copy, in order: its fields are the indexed ones, then the table's
// `key_fields` key fields, then a Short `Blk Num`. -1 for a field the header
// does not name.
std::vector<int> SecondaryIndexDbFields(const TableHeader& x_header, uint16_t key_fields);

// What a secondary index covers, for programs that copy a table elsewhere.
struct SecondaryIndexInfo {
  std::string file_name;   // the .X file's bare name ("CUSTOMER.X06")
  std::string index_name;  // the name a named .XGn stores (code-page bytes), else empty
  std::vector<int> fields;  // DB fields (0-based), in index order
};

// Every secondary index of the table at `db_path` (with `num_fields`
// fields, the first `key_fields` its key) that has its .X file, in the
// order FindSecondaryIndexes gives. A .X whose header cannot be read or
// names a field the table does not have fails the call with its name.
Status DescribeSecondaryIndexes(FileSystem* fs, const std::string& db_path, uint16_t num_fields,
                                uint16_t key_fields, std::vector<SecondaryIndexInfo>* out);

// Calls `visit` with each record of a data-format file in chain order and
// the number of the block holding it. Corruption on a broken chain, found
// after visiting the records before the break.
Status ForEachChainRecord(const File& file, uint64_t file_size, const TableHeader& header,
                          const std::function<void(uint32_t block, const char* record)>& visit);
// Every record of a data-format file in chain order, with the number of the
// block holding it. Corruption on a broken chain.
Status ReadChainRecords(const File& file, uint64_t file_size, const TableHeader& header,
                        std::vector<std::string>* records, std::vector<uint32_t>* blocks);

// Reads block `n` whole; a block not wholly inside the file is Corruption.
Status ReadBlock(const File& file, uint64_t file_size, const TableHeader& header, uint32_t n,
                 std::string* block);

}  // namespace paradox
