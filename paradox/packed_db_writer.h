// Writing a .DB from scratch, a block at a time: records appended in order
// fill blocks 1, 2, ... whole (the last one in part), linked in file
// order, with no free block; the header, counted from what was written,
// goes last. Memory holds one block and, for a primary index, each
// block's first key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/index_rebuild.h"
#include "paradox/status.h"

namespace paradox {

// `header` is the table's header, whose raw bytes are kept but for the
// counts; `keyed` chooses the file type (an unkeyed copy of a keyed table
// loses its key); `key_size` bytes of each block's first record are kept
// for leaves(). `file` must be empty.
class PackedDbWriter {
 public:
  PackedDbWriter(File* file, const TableHeader& header, bool keyed, uint32_t key_size);

  Status Append(std::string_view record);
  // Writes the last block, then the header into `header_file`: the file
  // itself, or under a protected table's scrambling layer the file as
  // stored (headers are stored plain).
  Status Finish(File* header_file);

  uint64_t records() const { return records_; }
  uint32_t blocks() const { return blocks_; }
  // One per block, in order: what a primary index over the file needs.
  const std::vector<IndexLeaf>& leaves() const { return leaves_; }

 private:
  Status FlushBlock(bool last);

  File* file_;
  const TableHeader& h_;
  bool keyed_;
  uint32_t key_size_;
  uint32_t capacity_;
  std::string block_;
  uint32_t in_block_ = 0;
  uint32_t blocks_ = 0;
  uint64_t records_ = 0;
  std::vector<IndexLeaf> leaves_;
};

// The header bytes of a packed .DB of `records` records in `blocks` blocks,
// from the raw header `h` (header_size bytes).
std::string PackedHeader(const TableHeader& h, bool keyed, uint64_t records, uint32_t blocks);

}  // namespace paradox
