// Laying out index files from scratch, without comparing keys: a primary
// index (.PX, .Ynn/.YGn) over the blocks of its data file, and a packed
// secondary-index data file (.Xnn/.XGn). Both keep every header byte they do
// not own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

// One data block as a primary index sees it.
struct IndexLeaf {
  std::string key;     // the key bytes of the block's first record
  uint32_t block = 0;  // the data block's number
  uint32_t count = 0;  // records in that block
};

// The whole file (header followed by the blocks) of a primary index over
// `leaves`, given in chain order. `header` is the index's current header.
// Blocks are filled to one entry below capacity, levels are added until a
// single root remains, and blocks are numbered in first-key order with the
// lower level first on ties.
Status BuildPrimaryIndexFile(const TableHeader& header, const std::vector<IndexLeaf>& leaves,
                             std::string* file);

// The whole file of a data-format file (.Xnn) holding `records` in order,
// packed into blocks 1..n. Returns the number of each record's block in
// `blocks` when it is not null.
Status BuildPackedDataFile(const TableHeader& header, const std::vector<std::string>& records,
                           std::string* file, std::vector<uint32_t>* blocks);

// The header of an empty primary index (.PX), the whole of its file, for a
// .DB of `version` with blocks of `block_size` bytes and sort order
// `sort_id`, keyed by fields of the descriptors `key` (`key_size` bytes).
std::string EmptyPrimaryIndexHeader(uint8_t version, uint32_t block_size, uint8_t sort_id,
                                    const std::vector<FieldDescriptor>& key, uint32_t key_size,
                                    const std::string& file_name);

// An index entry's three trailing words (child block, count, zero) are
// stored like Short values.
void PutIndexWord(char* p, uint32_t value);
uint32_t GetIndexWord(const char* p);

}  // namespace paradox
