// The chain of data blocks of a .DB file, reduced to what locating a record
// needs: per block its number, its record count and the index of its first
// record. Built from the 6-byte block headers only.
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
  // Walks the chain from header.first_block. Fails with Corruption on a
  // block that does not lie wholly inside the file, a cycle, or a record
  // count beyond the block's capacity.
  Status Build(const File& file, uint64_t file_size, const TableHeader& header);

  const std::vector<BlockEntry>& entries() const { return entries_; }
  uint64_t record_count() const { return record_count_; }

  // Finds the block holding record `index` (< record_count()): the entry's
  // position in entries() and the record's position inside the block.
  void Locate(uint64_t index, size_t* entry, uint32_t* slot) const;

  // For the write path: the chain after a change, without re-reading it.
  void Assign(std::vector<BlockEntry> entries) {
    entries_ = std::move(entries);
    record_count_ = 0;
    for (auto& e : entries_) {
      e.first = record_count_;
      record_count_ += e.count;
    }
  }

 private:
  std::vector<BlockEntry> entries_;
  uint64_t record_count_ = 0;
};

}  // namespace paradox
