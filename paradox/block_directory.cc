#include "paradox/block_directory.h"

#include <algorithm>
#include <cstring>

#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/header.h"

namespace paradox {

namespace {

// Packed files chain block k to k+1. While the chain runs forward like that,
// block headers are taken from one large read instead of a read per block.
class HeaderReader {
 public:
  HeaderReader(const File& file, uint64_t file_size) : file_(file), file_size_(file_size) {}

  Status Read(uint64_t off, size_t n, bool sequential, char* out) {
    if (off >= start_ && off + n <= start_ + window_.size()) {
      std::memcpy(out, window_.data() + (off - start_), n);
      return Status::OK();
    }
    if (!sequential) return file_.ReadAt(off, n, out);
    window_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, file_size_ - off)));
    start_ = off;
    Status s = file_.ReadAt(off, window_.size(), window_.data());
    if (!s.ok()) {
      window_.clear();
      return s;
    }
    std::memcpy(out, window_.data(), n);
    return Status::OK();
  }

 private:
  static constexpr uint64_t kWindow = 256 * 1024;
  const File& file_;
  uint64_t file_size_;
  uint64_t start_ = 0;
  std::string window_;
};

}  // namespace

Status BlockDirectory::Build(const File& file, uint64_t file_size, const TableHeader& h) {
  entries_.clear();
  record_count_ = 0;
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
  HeaderReader reader(file, file_size);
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
    char head[6];
    Status s = reader.Read(h.block_offset(block), sizeof head, block == previous + 1, head);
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

void BlockDirectory::Locate(uint64_t index, size_t* entry, uint32_t* slot) const {
  // Last block whose first record is <= index, skipping empty blocks.
  auto it = std::upper_bound(entries_.begin(), entries_.end(), index,
                             [](uint64_t i, const BlockEntry& e) { return i < e.first; });
  size_t k = static_cast<size_t>(it - entries_.begin()) - 1;
  while (entries_[k].count == 0 || index >= entries_[k].first + entries_[k].count) ++k;
  *entry = k;
  *slot = static_cast<uint32_t>(index - entries_[k].first);
}

}  // namespace paradox
