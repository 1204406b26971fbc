// The chain of data blocks of a .DB file, reduced to what locating a record
// needs: per block its number, its record count and the index of its first
// record. Built from the 6-byte block headers only.
//
// A large table whose header describes a packed file (the chain runs 1, 2,
// ..., N over every block, no free blocks, every block full but the last)
// is not walked when opened: its chain is assumed to follow the file, and
// each block's header is checked against that the first time the block is
// used. A block that disagrees makes the directory walk the chain after
// all, as an open of a smaller table does, and go on from the walk (or fail
// with the walk's error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/status.h"

namespace paradox {

class File;
struct TableHeader;

struct BlockEntry {
  uint16_t block = 0;        // 1-based block number
  uint16_t next = 0;         // as stored
  uint16_t prev = 0;         // as stored
  int16_t add_data_size = 0; // as stored
  uint32_t count = 0;        // records in the block (clamped to capacity)
  uint64_t first = 0;        // index of its first record in chain order
};

class BlockDirectory {
 public:
  // Walks the chain, or assumes it (see above) for a packed table of more
  // than kWalkedBlocks blocks. `file` and `header` must stay alive and
  // unchanged until the next Open, Build or Assign.
  Status Open(const File& file, uint64_t file_size, const TableHeader& header);
  // Walks the chain from header.first_block. Fails with Corruption on a
  // block that does not lie wholly inside the file, a cycle, or a record
  // count beyond the block's capacity.
  Status Build(const File& file, uint64_t file_size, const TableHeader& header);

  uint64_t record_count() const { return record_count_; }
  // True while the chain is assumed rather than walked.
  bool assumed() const { return assumed_; }

  // Finds the block holding record `index` (< record_count()): its position
  // in the chain and the record's position inside the block.
  Status Locate(uint64_t index, size_t* entry, uint32_t* slot);
  // The `k`-th block of the chain (k < number of blocks), checked.
  Status Entry(size_t k, BlockEntry* e);
  // The whole chain, walked first if it was only assumed: for the changes
  // that relink blocks and verify the chain before touching a file.
  Status Walked(const std::vector<BlockEntry>** entries);

  // Tables of at most this many blocks are always walked when opened: the
  // walk costs no more than checking a block at a time.
  static constexpr uint32_t kWalkedBlocks = 64;

  // For the write path: the chain after a change, without re-reading it.
  void Assign(std::vector<BlockEntry> entries);

 private:
  // The entry of block k + 1 in an assumed packed chain.
  BlockEntry Assumed(size_t k) const;
  // Checks block k + 1's header against the assumption; walks on a mismatch.
  Status Verify(size_t k);
  // Replaces the assumption by the walked chain, which must hold the same
  // number of records (else the error is kept for every later call).
  Status WalkInstead();

  std::vector<BlockEntry> entries_;
  uint64_t record_count_ = 0;

  // The assumed chain: blocks_ full blocks of capacity_ records but the
  // last, which holds last_count_.
  bool assumed_ = false;
  const File* file_ = nullptr;
  uint64_t file_size_ = 0;
  const TableHeader* header_ = nullptr;
  uint32_t blocks_ = 0;
  uint32_t capacity_ = 0;
  uint32_t last_count_ = 0;
  std::vector<bool> checked_;
  Status failed_;  // the walk's error, once an assumption failed and the walk did too
};

}  // namespace paradox
