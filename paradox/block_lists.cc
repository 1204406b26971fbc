/*
 * Compares the header's figures with an already walked chain, then follows the free list on disk,
 * and returns Corruption at the first disagreement. The chain pass fills in_chain, which the
 * free-list pass needs to tell a free block from one in use, so the two passes cannot be swapped.
 */
#include "paradox/block_lists.h"

#include <string>

#include "paradox/coding.h"

namespace paradox {

namespace {

Status Damage(const std::string& what) {
  return Status::Corruption("The table is damaged (" + what + "); the change is refused");
}

std::string N(uint64_t v) { return std::to_string(v); }

}  // namespace

Status VerifyBlockLists(const File& db, uint64_t db_size, const TableHeader& h,
                        const std::vector<BlockEntry>& chain) {
  const uint32_t bs = h.block_size();
  const uint64_t full = h.header_size + uint64_t{h.file_blocks} * bs;
  if (db_size != full)
    return Damage("the file holds " + N(db_size) + " bytes, its " + N(h.file_blocks) +
                  " blocks need " + N(full));
  // Block numbers count from 1, so the bitmap has one slot more than the file has blocks; the
  // range test at the top of the loop keeps the index inside it.
  std::vector<bool> in_chain(size_t{h.file_blocks} + 1, false);
  uint64_t records = 0;
  for (const BlockEntry& e : chain) {
    if (e.block > h.file_blocks)
      return Damage("block " + N(e.block) + " of the chain lies past the header's " +
                    N(h.file_blocks) + " blocks");
    in_chain[e.block] = true;
    records += e.count;
  }
  const uint16_t last = chain.empty() ? 0 : chain.back().block;
  if (h.last_block != last)
    return Damage("the header's last block is " + N(h.last_block) + ", the chain ends at block " +
                  N(last));
  if (h.blocks_in_use != chain.size())
    return Damage("the header counts " + N(h.blocks_in_use) + " blocks in use, the chain has " +
                  N(chain.size()));
  if (h.num_records != records)
    return Damage("the header counts " + N(h.num_records) + " records, the chain holds " +
                  N(records));

  std::vector<bool> seen(size_t{h.file_blocks} + 1, false);
  for (uint32_t b = h.first_free_block; b != 0;) {
    if (b > h.file_blocks) return Damage("the free list leads to block " + N(b) + ", past the file");
    if (in_chain[b]) return Damage("free block " + N(b) + " is a block of the chain");
    // Each step marks a new block or returns, so a damaged list ends after at most file_blocks
    // steps.
    if (seen[b]) return Damage("the free list loops at block " + N(b));
    seen[b] = true;
    char head[6];
    Status s = db.ReadAt(h.block_offset(b), sizeof head, head);
    if (!s.ok()) return s;
    // An empty block stores minus the record size: with 100-byte records, -100.
    if (GetS16LE(head + 4) != -static_cast<int32_t>(h.record_size))
      return Damage("free block " + N(b) + " is not marked empty");
    b = GetU16LE(head);
  }
  return Status::OK();
}

}  // namespace paradox
