// The chain of data blocks of a .DB file, reduced to what locating a record
// needs: per block its number, its record count and the index of its first
// record. Built from the 6-byte block headers only.
//
// A large table whose header describes a packed file (the chain runs 1, 2,
// ..., N over every block, no free blocks, every block full but the last)
// is not walked when opened: its chain is assumed to follow the file. A
// record's place is only taken from that assumption once it is proven: the
// blocks from the head up to the record's block have been read and each
// links to its file neighbours and is full. A record's number counts the
// records of every block before its own, so nothing but those blocks' own
// counts proves it: not the header's record count (a block left one record
// short by an interrupted delete agrees with the packed test), and not a
// proof from the tail, which would have to take the records before it from
// the header. One block checked alone proves nothing either: a run of full
// blocks moved whole to another place of the chain links like a run in
// place. Proofs are kept, so reads near the head cost a block each and
// reading on from a proven record a block at a time; a record near the tail
// costs the headers a walk reads. A block that disagrees makes the directory
// walk the chain after all, as an open of a smaller table does, and go on
// from the walk (or fail with the walk's error, or when the walk finds
// another record count than the header's, which callers were told).
#pragma once

#include <atomic>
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
  // count beyond the block's capacity; with IOError when `*stop` turns true
  // before the walk ends.
  Status Build(const File& file, uint64_t file_size, const TableHeader& header,
               const std::atomic<bool>* stop = nullptr);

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
  // Proves block k + 1's place from the head; walks on a mismatch.
  Status Prove(size_t k);
  // Reads the headers of blocks first + 1 ... first + count and checks
  // each against the assumption; false on the first that disagrees.
  Status Matches(size_t first, size_t count, bool* match);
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
  // Blocks proven in place: 1 ... front_.
  uint32_t front_ = 0;
  Status failed_;  // the walk's error, once an assumption failed and the walk did too
};

}  // namespace paradox
