#include "paradox/block_directory.h"

#include <algorithm>
#include <cstring>

#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/header.h"

namespace paradox {

namespace {

// Packed files chain block k to k+1. While the chain runs forward like that,
// the 6-byte headers of the blocks ahead are read in one batch, growing as
// the run goes on, and nothing of the blocks but their headers is read.
class HeaderReader {
 public:
  HeaderReader(const File& file, const TableHeader& h, uint64_t blocks_in_file, uint32_t largest_batch)
      : file_(file), h_(h), blocks_in_file_(blocks_in_file), largest_batch_(largest_batch) {}

  // The header of `block` (<= blocks_in_file), which follows the previous
  // one in the file when `sequential`.
  Status Read(uint32_t block, bool sequential, char* out) {
    if (block >= first_ && block - first_ < count_) {
      std::memcpy(out, heads_.data() + size_t{block - first_} * 6, 6);
      return Status::OK();
    }
    if (!sequential) {
      batch_ = kFirstBatch;
      return file_.ReadAt(h_.block_offset(block), 6, out);
    }
    count_ = static_cast<uint32_t>(std::min<uint64_t>(batch_, blocks_in_file_ - block + 1));
    batch_ = std::min(batch_ * 2, largest_batch_);
    heads_.resize(size_t{count_} * 6);
    Status s = file_.ReadStrided(h_.block_offset(block), h_.block_size(), count_, 6, heads_.data());
    if (!s.ok()) {
      count_ = 0;
      return s;
    }
    first_ = block;
    std::memcpy(out, heads_.data(), 6);
    return Status::OK();
  }

 private:
  static constexpr uint32_t kFirstBatch = 32;
  const File& file_;
  const TableHeader& h_;
  uint64_t blocks_in_file_;
  uint32_t largest_batch_;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
  uint32_t batch_ = kFirstBatch;
  std::string heads_;
};

}  // namespace

Status BlockDirectory::Build(const File& file, uint64_t file_size, const TableHeader& h,
                             const std::atomic<bool>* stop) {
  entries_.clear();
  record_count_ = 0;
  assumed_ = false;
  failed_ = Status::OK();
  if (h.first_block == 0) return Status::OK();  // empty table

  const uint32_t block_size = h.block_size();
  const uint32_t capacity = (block_size - 6) / h.record_size;
  // Blocks that lie wholly inside the file. The engine always writes whole
  // blocks, so a block cut short by the end of the file is damage: its
  // records would read as something that was never stored.
  const uint64_t blocks_in_file =
      file_size <= h.header_size ? 0 : (file_size - h.header_size) / block_size;
  // Each block is visited at most once, so a chain can be no longer than this.
  const uint64_t max_steps = blocks_in_file;

  uint32_t block = h.first_block;
  uint32_t previous = 0;
  // A walk that may be stopped reads smaller batches: a stop waits for one.
  constexpr uint32_t kStopCheck = 1024;
  HeaderReader reader(file, h, blocks_in_file, stop != nullptr ? kStopCheck : 8192);
  std::vector<bool> seen(static_cast<size_t>(blocks_in_file) + 1, false);
  while (block != 0) {
    if (block > blocks_in_file) {
      const bool cut = h.block_offset(block) < file_size;
      return Status::Corruption("Block " + std::to_string(block) + " of the chain " +
                                (cut ? "is cut short by" : "lies past") + " the end of the file");
    }
    if (seen[block] || entries_.size() >= max_steps) {
      return Status::Corruption("The block chain loops back to block " + std::to_string(block));
    }
    seen[block] = true;
    if (stop != nullptr && entries_.size() % kStopCheck == 0 && stop->load(std::memory_order_relaxed))
      return Status::IOError("The walk of the block chain was stopped");
    char head[6];
    Status s = reader.Read(block, block == previous + 1, head);
    if (!s.ok()) return s;
    previous = block;
    BlockEntry e;
    e.block = static_cast<uint16_t>(block);
    e.next = GetU16LE(head);
    e.prev = GetU16LE(head + 2);
    e.add_data_size = GetS16LE(head + 4);
    if (e.add_data_size >= 0) {
      if (e.add_data_size % h.record_size != 0) {
        return Status::Corruption("Block " + std::to_string(block) +
                                  " has a record offset that is not a multiple of the record size");
      }
      uint32_t count = static_cast<uint32_t>(e.add_data_size) / h.record_size + 1;
      if (count > capacity) {
        return Status::Corruption("Block " + std::to_string(block) + " claims " +
                                  std::to_string(count) + " records, more than the " +
                                  std::to_string(capacity) + " that fit");
      }
      e.count = count;
    }
    e.first = record_count_;
    record_count_ += e.count;
    entries_.push_back(e);
    block = e.next;
  }
  return Status::OK();
}

Status BlockDirectory::Open(const File& file, uint64_t file_size, const TableHeader& h) {
  const uint32_t n = h.file_blocks;
  const uint32_t block_size = h.block_size();
  const uint32_t rs = h.record_size;
  const uint64_t blocks_in_file =
      file_size <= h.header_size ? 0 : (file_size - h.header_size) / block_size;
  const uint32_t capacity = rs == 0 || block_size < 6 ? 0 : (block_size - 6) / rs;
  bool packed = n > kWalkedBlocks && capacity > 0 && h.first_block == 1 && h.last_block == n &&
                h.blocks_in_use == n && h.first_free_block == 0 && n <= blocks_in_file;
  uint32_t last_count = 0;
  if (packed) {
    // The ends of the chain must look packed too, and the header's record
    // count must be what full blocks and the last one's count make.
    char first[6], last[6];
    packed = file.ReadAt(h.block_offset(1), 6, first).ok() &&
             file.ReadAt(h.block_offset(n), 6, last).ok();
    const int32_t last_add = packed ? GetS16LE(last + 4) : -1;
    if (packed && last_add >= 0 && last_add % rs == 0) last_count = static_cast<uint32_t>(last_add) / rs + 1;
    packed = packed && GetU16LE(first) == 2 && GetU16LE(first + 2) == 0 &&
             GetS16LE(first + 4) == static_cast<int32_t>((capacity - 1) * rs) &&
             GetU16LE(last) == 0 && GetU16LE(last + 2) == n - 1 && last_count > 0 &&
             last_count <= capacity &&
             h.num_records == uint64_t{n - 1} * capacity + last_count;
  }
  if (!packed) return Build(file, file_size, h);
  entries_.clear();
  failed_ = Status::OK();
  assumed_ = true;
  file_ = &file;
  file_size_ = file_size;
  header_ = &h;
  blocks_ = n;
  capacity_ = capacity;
  last_count_ = last_count;
  record_count_ = h.num_records;
  // The head was checked above.
  front_ = 1;
  return Status::OK();
}

BlockEntry BlockDirectory::Assumed(size_t k) const {
  BlockEntry e;
  e.block = static_cast<uint16_t>(k + 1);
  e.next = k + 1 == blocks_ ? 0 : static_cast<uint16_t>(k + 2);
  e.prev = static_cast<uint16_t>(k);
  e.count = k + 1 == blocks_ ? last_count_ : capacity_;
  e.add_data_size = static_cast<int16_t>((e.count - 1) * header_->record_size);
  e.first = uint64_t{k} * capacity_;
  return e;
}

Status BlockDirectory::Matches(size_t first, size_t count, bool* match) {
  constexpr size_t kChunk = 8192;
  std::string heads;
  *match = true;
  for (size_t done = 0; done < count; done += kChunk) {
    const size_t n = std::min(kChunk, count - done);
    heads.resize(n * 6);
    const uint32_t block = static_cast<uint32_t>(first + done + 1);
    Status s = file_->ReadStrided(header_->block_offset(block), header_->block_size(), n, 6, heads.data());
    if (!s.ok()) return s;
    for (size_t i = 0; i < n; ++i) {
      const BlockEntry e = Assumed(first + done + i);
      const char* head = heads.data() + i * 6;
      if (GetU16LE(head) != e.next || GetU16LE(head + 2) != e.prev ||
          GetS16LE(head + 4) != e.add_data_size) {
        *match = false;
        return Status::OK();
      }
    }
  }
  return Status::OK();
}

Status BlockDirectory::Prove(size_t k) {
  if (k < front_) return Status::OK();
  // Blocks front_ ... k, from the head: a record's number counts the records
  // of every block before it, so each of those counts must have been read.
  bool match = false;
  Status s = Matches(front_, k + 1 - front_, &match);
  if (!s.ok()) return s;
  if (!match) return WalkInstead();
  front_ = static_cast<uint32_t>(k + 1);
  return Status::OK();
}

Status BlockDirectory::WalkInstead() {
  const uint64_t expected = record_count_;
  failed_ = Build(*file_, file_size_, *header_);
  if (failed_.ok() && record_count_ != expected) {
    failed_ = Status::Corruption("The block chain holds " + std::to_string(record_count_) +
                                 " records, the header counts " + std::to_string(expected));
  }
  // Callers were told the header's count; it stays.
  record_count_ = expected;
  return failed_;
}

Status BlockDirectory::Locate(uint64_t index, size_t* entry, uint32_t* slot) {
  if (!failed_.ok()) return failed_;
  if (assumed_) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(index / capacity_, blocks_ - 1));
    Status s = Prove(k);
    if (!s.ok()) return s;
    if (assumed_) {
      *entry = k;
      *slot = static_cast<uint32_t>(index - uint64_t{k} * capacity_);
      return Status::OK();
    }
  }
  // Last block whose first record is <= index, skipping empty blocks.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), index,
                             [](uint64_t i, const BlockEntry& e) { return i < e.first; });
  size_t k = static_cast<size_t>(it - entries_.begin()) - 1;
  while (entries_[k].count == 0 || index >= entries_[k].first + entries_[k].count) ++k;
  *entry = k;
  *slot = static_cast<uint32_t>(index - entries_[k].first);
  return Status::OK();
}

Status BlockDirectory::Entry(size_t k, BlockEntry* e) {
  if (!failed_.ok()) return failed_;
  if (assumed_) {
    Status s = Prove(k);
    if (!s.ok()) return s;
    if (assumed_) {
      *e = Assumed(k);
      return Status::OK();
    }
  }
  *e = entries_[k];
  return Status::OK();
}

Status BlockDirectory::Walked(const std::vector<BlockEntry>** entries) {
  if (!failed_.ok()) return failed_;
  if (assumed_) {
    Status s = WalkInstead();
    if (!s.ok()) return s;
  }
  *entries = &entries_;
  return Status::OK();
}

void BlockDirectory::Assign(std::vector<BlockEntry> entries) {
  assumed_ = false;
  failed_ = Status::OK();
  entries_ = std::move(entries);
  record_count_ = 0;
  for (auto& e : entries_) {
    e.first = record_count_;
    record_count_ += e.count;
  }
}

}  // namespace paradox
