// What a delete or an append relies on in a .DB, verified before either
// touches a file: the header's counts agree with the block chain, every
// block of the file is whole, and the free list names only empty blocks
// outside the chain. A damaged free list would otherwise hand a block that
// holds records to the next append, which would overwrite them.
#pragma once

#include <cstdint>
#include <vector>

#include "paradox/block_directory.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

// Corruption naming the first damage found; `chain` is the table's block
// directory, `db_size` the .DB's length.
Status VerifyBlockLists(const File& db, uint64_t db_size, const TableHeader& h,
                        const std::vector<BlockEntry>& chain);

}  // namespace paradox
