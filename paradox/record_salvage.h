// Reading what a damaged .DB still holds: the block chain as far as it is
// sound, then every block that is neither in that chain nor on the free
// list (an orphan, cut off by a broken link). Blocks on the free list hold
// deleted records and are never read for records. A block cut by the end
// of the file gives the whole records before the cut. Only block headers
// are read to map the file; records are then read a block at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/status.h"

namespace paradox {

enum class RecordOrigin { kChain, kOrphan };

struct SalvagedRecord {
  const char* bytes = nullptr;  // record_size bytes
  RecordOrigin origin = RecordOrigin::kChain;
  uint32_t block = 0;
  // The block's header cannot be believed (a bad record count), or a field
  // does not decode: kept, but not put back into the table unasked.
  bool doubtful = false;
};

// Records that could not be read, with the block they were in (0 when
// not known) and why.
struct LostRecords {
  uint32_t block = 0;
  uint64_t records = 0;
  std::string reason;
};

class RecordSalvage {
 public:
  // `db` is the plain .DB (a protected table's unscrambled), `fields` the
  // table's fields, which must match the header's record size.
  RecordSalvage(const File& db, uint64_t db_size, const TableHeader& header,
                const std::vector<Field>& fields);

  // Walks the chain and the free list, reading block headers only.
  Status Map();
  // Blocks of the sound chain in chain order, and the orphan blocks in
  // file order, once mapped.
  const std::vector<uint32_t>& chain() const { return chain_; }
  const std::vector<uint32_t>& orphans() const { return orphans_; }
  // Why the chain stopped before its end link ("" when it ended well).
  const std::string& chain_break() const { return chain_break_; }
  // True when the chain leads to blocks the file no longer holds.
  bool chain_past_end() const { return chain_past_end_; }
  uint32_t free_blocks() const { return free_blocks_; }
  // Blocks the file holds, the last one perhaps cut short.
  uint32_t file_blocks() const { return file_blocks_; }
  uint32_t record_size() const { return h_.record_size; }

  // Visits the records of the chain's blocks, or of the orphan blocks, in
  // that order; `block_done` (may be null) after each block, to report
  // progress or stop the visit with its error. The records of a block cut
  // short by the file's end that could not be read are noted in lost().
  Status Visit(RecordOrigin which, const std::function<Status(const SalvagedRecord&)>& visit,
               const std::function<Status()>& block_done);
  const std::vector<LostRecords>& lost() const { return lost_; }

 private:
  // Records the 6-byte block header `head` claims, or -1 when it is not a
  // believable count.
  int64_t ClaimedCount(const char* head) const;
  bool Decodes(const char* record) const;

  const File& db_;
  uint64_t db_size_;
  const TableHeader& h_;
  const std::vector<Field>& fields_;
  uint32_t capacity_ = 0;
  uint32_t file_blocks_ = 0;
  std::vector<uint32_t> chain_, orphans_;
  std::string chain_break_;
  bool chain_past_end_ = false;
  uint32_t free_blocks_ = 0;
  std::vector<LostRecords> lost_;
};

}  // namespace paradox
