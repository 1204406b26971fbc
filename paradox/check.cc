#include "paradox/check.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "paradox/blob_file.h"
#include "paradox/codepage.h"
#include "paradox/codepage_choice.h"
#include "paradox/field_descriptor.h"
#include "paradox/graphic_header.h"
#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/index_case.h"
#include "paradox/index_rebuild.h"
#include "paradox/mb_layout.h"
#include "paradox/protected_file.h"
#include "paradox/secondary_index.h"
#include "paradox/sort_order.h"
#include "paradox/status_util.h"
#include "paradox/table_files.h"
#include "paradox/table_password.h"
#include "paradox/replace_files.h"
#include "paradox/replace_manifest.h"
#include "paradox/write_journal.h"

namespace paradox {

namespace {

struct OpenedFile {
  std::unique_ptr<File> file;
  uint64_t size = 0;
  TableHeader header;
};

Status OpenParsed(FileSystem* fs, const std::string& path, OpenedFile* out) {
  Status s = fs->Open(path, OpenMode::kRead, &out->file);
  if (s.ok()) s = out->file->Size(&out->size);
  if (s.ok()) s = ReadHeader(*out->file, BaseName(path), &out->header);
  return s;
}

uint32_t Width(const FieldDescriptor& d) {
  return d.type == static_cast<uint8_t>(FieldType::kBcd) ? 17 : d.size;
}

class Checker {
 public:
  Checker(FileSystem* fs, std::string path, std::string password,
          std::vector<std::string>* problems)
      : fs_(fs), path_(std::move(path)), password_(std::move(password)), problems_(problems) {}

  Status Run();

 private:
  void Problem(const std::string& where, const std::string& what) {
    problems_->push_back(where + ": " + what);
  }
  void CheckJournal();
  void CheckReplacement();
  void CheckHeader();
  void CheckChain();
  void CheckBlobs();
  void CheckMb();
  void CheckPrimaryIndex(const std::string& name, const OpenedFile& idx,
                         const std::vector<IndexLeaf>& expected, uint32_t key_size);
  void CheckSecondary();

  FileSystem* fs_;
  std::string path_;
  std::string password_;
  std::vector<std::string>* problems_;
  std::string name_;
  OpenedFile db_;
  std::vector<std::string> records_;   // chain order
  std::vector<uint32_t> rec_blocks_;
  std::vector<IndexLeaf> leaves_;      // per chain block
  bool chain_ok_ = false;
  uint32_t key_size_ = 0;

  // .MB
  std::unique_ptr<File> mb_;
  uint64_t mb_size_ = 0;
  std::string mb_name_;
  std::map<uint64_t, std::string> mb_blocks_;  // offset -> first 4 KiB of each block
  std::map<uint64_t, uint16_t> mb_run_size_;
  std::set<uint64_t> used_runs_;
  std::set<std::pair<uint64_t, int>> used_slots_;
  uint16_t mb_counter_ = 0;
};

Status Checker::Run() {
  name_ = BaseName(path_);
  CheckJournal();
  CheckReplacement();
  Status s = OpenParsed(fs_, path_, &db_);
  if (s.IsEncrypted() && db_.header.is_data_file()) {
    // Checked as stored in plain, through the password.
    const CodePage* cp = CodePage::Find(ChooseCodePage(db_.header, 0));
    s = VerifyTablePassword(db_.header, *cp, path_, password_);
    if (s.ok()) db_.file = ProtectedFile::ForDb(std::move(db_.file), db_.header);
  }
  if (!s.ok()) return s;
  if (!db_.header.is_data_file()) return Status::NotATable(name_ + " is not a table file");
  for (uint16_t i = 0; i < db_.header.key_fields && i < db_.header.field_descriptors.size(); ++i)
    key_size_ += Width(db_.header.field_descriptors[i]);
  CheckHeader();
  CheckChain();
  if (chain_ok_) {
    CheckBlobs();
    if (db_.header.keyed()) {
      std::string px = fs_->FindSibling(path_, "PX");
      if (!px.empty()) {
        OpenedFile idx;
        s = OpenParsed(fs_, px, &idx);
        if (!s.ok()) Problem(BaseName(px), s.message());
        else CheckPrimaryIndex(BaseName(px), idx, leaves_, key_size_);
      }
    }
    CheckSecondary();
  }
  return Status::OK();
}

// An unfinished replacement of the table's files (replace_files.h).
void Checker::CheckReplacement() {
  ReplacementOutcome outcome;
  Status s = InspectReplacement(fs_, path_, &outcome);
  const std::string manifest = BaseName(ReplacementPath(path_));
  if (!s.ok()) return Problem(manifest, s.message());
  if (!outcome.found) return;
  if (outcome.invalid) return Problem(manifest, ReplacementRefusal(path_, outcome).message());
  if (outcome.pending)
    return Problem(manifest, "an interrupted replacement of the table's files left this; opening the table finishes it");
  Problem(manifest, "an interrupted replacement left this before the new files were complete; opening the table removes it and them");
}

void Checker::CheckJournal() {
  const std::string journal = BaseName(JournalPath(path_));
  JournalReader reader;
  Status s = reader.Open(fs_, path_);
  if (!s.ok()) return Problem(journal, s.message());
  switch (reader.state()) {
    case JournalReader::State::kNone:
      return;
    case JournalReader::State::kUncommitted:
      return Problem(journal, "an interrupted change left this partly written journal before changing anything; opening the table removes it");
    case JournalReader::State::kValid:
      if (reader.undone())
        return Problem(journal, "a change that was already undone left this journal; opening the table removes it");
      return Problem(journal, "an interrupted change left this journal; opening the table rolls the change back");
    case JournalReader::State::kInvalid:
      return Problem(journal, InvalidJournalMessage(path_, reader.problem()));
  }
}

void Checker::CheckHeader() {
  const TableHeader& h = db_.header;
  uint32_t sum = 0;
  for (const auto& d : h.field_descriptors) sum += Width(d);
  if (sum != h.record_size)
    Problem(name_, "record size " + std::to_string(h.record_size) + " differs from the fields' " +
                       std::to_string(sum));
  // The engine writes whole blocks only.
  const uint64_t full = h.header_size + uint64_t{h.file_blocks} * h.block_size();
  if (db_.size != full)
    Problem(name_, "file size " + std::to_string(db_.size) + " does not fit " +
                       std::to_string(h.file_blocks) + " blocks");
  if (h.max_blocks != h.file_blocks)
    Problem(name_, "block counts at 0x0C and 0x3A differ");
  if (h.blocks_in_use > h.file_blocks) Problem(name_, "more blocks in use than in the file");
}

void Checker::CheckChain() {
  const TableHeader& h = db_.header;
  const uint32_t rs = h.record_size;
  const uint32_t bs = h.block_size();
  if (rs == 0 || bs <= 6) return Problem(name_, "unusable record or block size");
  const uint32_t cap = (bs - 6) / rs;
  std::set<uint32_t> chain;
  uint32_t b = h.first_block, prev = 0, blocks = 0;
  uint64_t total = 0;
  std::string block;
  if ((h.first_block == 0) != (h.num_records == 0 && h.blocks_in_use == 0))
    Problem(name_, "first block " + std::to_string(h.first_block) + " does not fit " +
                       std::to_string(h.num_records) + " records");
  while (b != 0) {
    if (b > h.file_blocks) return Problem(name_, "chain leads to block " + std::to_string(b) + " outside the file");
    if (!chain.insert(b).second) return Problem(name_, "chain loops at block " + std::to_string(b));
    if (Status s = ReadBlock(*db_.file, db_.size, h, b, &block); !s.ok())
      return Problem(name_, s.message());
    int16_t add = GetS16LE(block.data() + 4);
    if (add < 0 ? add != -static_cast<int32_t>(rs) : (add % rs != 0 || add / rs + 1u > cap))
      return Problem(name_, "block " + std::to_string(b) + " has a bad record count");
    uint32_t count = add < 0 ? 0 : add / rs + 1;
    if (GetU16LE(block.data() + 2) != prev)
      Problem(name_, "block " + std::to_string(b) + " does not point back at block " + std::to_string(prev));
    if (count > 0) leaves_.push_back({block.substr(6, key_size_), b, count});
    else Problem(name_, "block " + std::to_string(b) + " is in the chain but empty");
    for (uint32_t i = 0; i < count; ++i) {
      records_.push_back(block.substr(6 + size_t{i} * rs, rs));
      rec_blocks_.push_back(b);
    }
    total += count;
    ++blocks;
    prev = b;
    b = GetU16LE(block.data());
  }
  if (blocks != h.blocks_in_use)
    Problem(name_, "chain has " + std::to_string(blocks) + " blocks, header says " +
                       std::to_string(h.blocks_in_use));
  if (prev != h.last_block)
    Problem(name_, "chain ends at block " + std::to_string(prev) + ", header says " +
                       std::to_string(h.last_block));
  if (total != h.num_records)
    Problem(name_, "chain holds " + std::to_string(total) + " records, header says " +
                       std::to_string(h.num_records));
  std::set<uint32_t> free;
  for (uint32_t f = h.first_free_block; f != 0;) {
    if (f > h.file_blocks) { Problem(name_, "free list leads outside the file"); break; }
    if (chain.count(f)) { Problem(name_, "block " + std::to_string(f) + " is both in the chain and free"); break; }
    if (!free.insert(f).second) { Problem(name_, "free list loops"); break; }
    if (Status s = ReadBlock(*db_.file, db_.size, h, f, &block); !s.ok()) {
      Problem(name_, "free list: " + s.message());
      break;
    }
    if (GetS16LE(block.data() + 4) != -static_cast<int32_t>(rs))
      Problem(name_, "free block " + std::to_string(f) + " is not marked empty");
    f = GetU16LE(block.data());
  }
  chain_ok_ = true;
}

void Checker::CheckBlobs() {
  const auto& fd = db_.header.field_descriptors;
  bool any = false;
  for (const auto& d : fd) any = any || IsBlobType(static_cast<FieldType>(d.type));
  if (!any) return;
  std::string mb_path = fs_->FindSibling(path_, "MB");
  bool need_mb = false;
  if (!mb_path.empty()) {
    mb_name_ = BaseName(mb_path);
    Status s = fs_->Open(mb_path, OpenMode::kRead, &mb_);
    if (s.ok() && db_.header.encrypted())
      mb_ = ProtectedFile::ForMb(std::move(mb_), StoredCheckValue(db_.header));
    if (s.ok()) s = mb_->Size(&mb_size_);
    if (!s.ok()) { Problem(mb_name_, s.message()); mb_.reset(); }
    else CheckMb();
  }
  uint32_t off = 0;
  for (size_t f = 0; f < fd.size(); ++f) {
    const uint32_t w = Width(fd[f]);
    const FieldType type = static_cast<FieldType>(fd[f].type);
    if (IsBlobType(type)) {
      const uint32_t leader = w - 10;
      for (size_t r = 0; r < records_.size(); ++r) {
        const char* field = records_[r].data() + off;
        const std::string where = name_ + " record " + std::to_string(r + 1) + " field " + std::to_string(f + 1);
        if (AllZero(field, w)) continue;
        BlobDescriptor d = ParseBlobDescriptor(field, w);
        if (d.in_leader()) {
          if (d.length > leader) Problem(where, "inline value longer than its leader");
          continue;
        }
        need_mb = true;
        if (!mb_) continue;
        std::string data;
        const uint64_t boff = d.block_offset();
        auto it = mb_blocks_.find(boff);
        if (it == mb_blocks_.end()) { Problem(where, "points at no block of " + mb_name_); continue; }
        const std::string& blk = it->second;
        uint16_t mod = 0;
        if (d.index() == 0xFF) {
          if (GetU8(blk.data()) != kMbSingleBlob) { Problem(where, "points at a block that is not a BLOB run"); continue; }
          if (GetU32LE(blk.data() + 3) != d.length) Problem(where, "length differs from the BLOB block's");
          if (uint64_t{mb_run_size_[boff]} * kMbBlockSize < uint64_t{d.length} + kMbSingleBlobData)
            Problem(where, "length runs past its BLOB block");
          mod = GetU16LE(blk.data() + 7);
          if (!used_runs_.insert(boff).second) Problem(where, "shares its BLOB block with another value");
          size_t n = std::min<size_t>(d.length, leader + 8);
          data.resize(n);
          if (boff + kMbSingleBlobData + n > mb_size_ ||
              !mb_->ReadAt(boff + kMbSingleBlobData, n, data.data()).ok()) { Problem(where, "BLOB data lies past the end of the file"); continue; }
        } else {
          if (GetU8(blk.data()) != kMbSubAllocated || d.index() >= kMbSlotCount) { Problem(where, "points at a bad sub-allocated slot"); continue; }
          MbSlot slot = GetMbSlot(blk.data(), d.index());
          if (!slot.live()) { Problem(where, "points at a free slot"); continue; }
          if (slot.length() != d.length) Problem(where, "length differs from its slot's");
          mod = slot.mod;
          if (!used_slots_.insert({boff, d.index()}).second) Problem(where, "shares its slot with another value");
          size_t at = size_t{slot.start} * kMbChunkSize;
          size_t n = std::min<size_t>(d.length, kMbBlockSize - std::min<size_t>(at, kMbBlockSize));
          data = blk.substr(std::min<size_t>(at, kMbBlockSize), n);
        }
        if (mod != d.mod) Problem(where, "modification number differs from the BLOB's");
        if (d.mod > mb_counter_) Problem(where, "modification number above the counter of " + mb_name_);
        // The writer's own rule, so that any value it stores passes.
        const size_t from = LeaderSourceOffset(type, data, d.length);
        size_t n = std::min<size_t>(leader, d.length - std::min<size_t>(from, d.length));
        if (data.size() >= from + n && data.compare(from, n, field, n) != 0)
          Problem(where, "leader differs from the start of the value");
      }
    }
    off += w;
  }
  if (need_mb && mb_path.empty()) Problem(name_, "BLOB values point into a missing .MB file");
  // Listed space must not be in use.
  if (mb_ && mb_blocks_.count(0)) {
    for (const auto& e : ParseMbFreeList(mb_blocks_[0].data())) {
      if (e.kind == kMbFreeListRun) {
        for (uint64_t o = e.offset; o < e.offset + uint64_t{e.amount} * kMbBlockSize; o += kMbBlockSize)
          if (used_runs_.count(o)) Problem(mb_name_, "free list holds a BLOB in use at " + std::to_string(o));
      }
    }
  }
}

void Checker::CheckMb() {
  if (mb_size_ < kMbBlockSize || mb_size_ % kMbBlockSize != 0)
    Problem(mb_name_, "length is not a whole number of 4 KiB blocks");
  std::string head(kMbBlockSize, '\0');
  if (mb_size_ < kMbBlockSize || !mb_->ReadAt(0, kMbBlockSize, head.data()).ok()) {
    Problem(mb_name_, "header block cannot be read");
    mb_.reset();
    return;
  }
  if (GetU8(head.data()) != kMbHeaderBlock) Problem(mb_name_, "does not start with a header block");
  mb_counter_ = GetU16LE(head.data() + kMbCounter);
  mb_blocks_[0] = head;
  for (uint64_t off = kMbBlockSize; off + kMbBlockSize <= mb_size_;) {
    std::string blk(kMbBlockSize, '\0');
    if (!mb_->ReadAt(off, kMbBlockSize, blk.data()).ok()) break;
    uint8_t type = GetU8(blk.data());
    uint16_t size = GetU16LE(blk.data() + 1);
    if ((type != kMbSingleBlob && type != kMbSubAllocated && type != kMbFreeRun) || size == 0 ||
        off + uint64_t{size} * kMbBlockSize > mb_size_ || (type == kMbSubAllocated && size != 1)) {
      Problem(mb_name_, "block at " + std::to_string(off) + " has type " + std::to_string(type) +
                            " and size " + std::to_string(size));
      break;
    }
    if (type == kMbSubAllocated) {
      std::vector<std::pair<uint32_t, uint32_t>> ranges;
      for (uint32_t i = 0; i < kMbSlotCount; ++i) {
        MbSlot s = GetMbSlot(blk.data(), i);
        if (!s.live()) continue;
        uint32_t a = s.start, b = s.start + s.chunks;
        if (a < kMbFirstDataChunk || b > kMbBlockSize / kMbChunkSize || s.chunks == 0 || s.last == 0 ||
            s.last > kMbChunkSize)
          Problem(mb_name_, "slot " + std::to_string(i) + " of block " + std::to_string(off) + " is out of range");
        for (auto& r : ranges)
          if (a < r.second && r.first < b)
            Problem(mb_name_, "slots overlap in block " + std::to_string(off));
        ranges.push_back({a, b});
      }
    }
    if (type != kMbSubAllocated) blk.resize(kMbSingleBlobData);  // only the run's head is needed
    mb_blocks_[off] = std::move(blk);
    mb_run_size_[off] = size;
    off += uint64_t{size} * kMbBlockSize;
  }
  // Listed space by its start: one entry per piece of space, or the
  // allocator could hand the same space out twice.
  std::map<uint64_t, uint64_t> listed;
  for (const auto& e : ParseMbFreeList(head.data())) {
    const std::string where = mb_name_ + " free list entry at " + std::to_string(e.offset);
    if (e.kind == kMbFreeSubAllocated || e.kind == kMbFreeListRun) {
      const uint64_t end = e.offset + (e.kind == kMbFreeListRun ? uint64_t{e.amount} : 1) * kMbBlockSize;
      auto next = listed.lower_bound(e.offset);
      if (next != listed.end() && next->first == e.offset) {
        problems_->push_back(where + ": the space is listed twice");
        continue;
      }
      if ((next != listed.end() && next->first < end) ||
          (next != listed.begin() && std::prev(next)->second > e.offset)) {
        problems_->push_back(where + ": overlaps space another entry lists");
        continue;
      }
      listed[e.offset] = end;
    }
    auto it = mb_blocks_.find(e.offset);
    if (e.kind == kMbFreeSubAllocated) {
      if (it == mb_blocks_.end() || GetU8(it->second.data()) != kMbSubAllocated) {
        problems_->push_back(where + ": not a sub-allocated block");
        continue;
      }
      uint32_t free = kMbChunks - std::min(kMbChunks, MbLiveChunks(it->second.data()));
      if (free != e.amount)
        problems_->push_back(where + ": lists " + std::to_string(e.amount) + " free chunks, the block has " +
                             std::to_string(free));
    } else if (e.kind == kMbFreeListRun) {
      uint64_t o = e.offset, end = e.offset + uint64_t{e.amount} * kMbBlockSize;
      while (o < end) {
        auto b = mb_blocks_.find(o);
        if (b == mb_blocks_.end() || GetU8(b->second.data()) != kMbFreeRun) break;
        o += uint64_t{mb_run_size_[o]} * kMbBlockSize;
      }
      if (o != end) problems_->push_back(where + ": not a free run of " + std::to_string(e.amount) + " blocks");
    } else if (e.kind != 1) {
      problems_->push_back(where + ": unknown kind " + std::to_string(e.kind));
    }
  }
}

void Checker::CheckPrimaryIndex(const std::string& name, const OpenedFile& idx,
                                const std::vector<IndexLeaf>& expected, uint32_t key_size) {
  const TableHeader& h = idx.header;
  if (h.record_size != key_size + 6)
    return Problem(name, "record size " + std::to_string(h.record_size) + " does not fit the key");
  const uint32_t rs = h.record_size;
  // Walk the tree from the root; collect leaves in order.
  struct Node { std::string key; uint32_t count; };
  std::vector<IndexLeaf> leaves;
  uint32_t entries = 0;
  std::set<uint32_t> seen;
  bool broken = false;
  std::function<bool(uint32_t, int, Node*)> walk = [&](uint32_t b, int level, Node* node) -> bool {
    if (b == 0 || b > h.file_blocks || !seen.insert(b).second) {
      Problem(name, "tree points at block " + std::to_string(b) + " outside the file or twice");
      return false;
    }
    std::string blk;
    if (!ReadBlock(*idx.file, idx.size, h, b, &blk).ok()) return false;
    int16_t add = GetS16LE(blk.data() + 4);
    if (add < 0 || add % rs != 0 || 6 + add + rs > blk.size()) {
      Problem(name, "block " + std::to_string(b) + " has a bad entry count");
      return false;
    }
    uint32_t n = add / rs + 1;
    entries += n;
    node->count = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const char* e = blk.data() + 6 + size_t{i} * rs;
      std::string key(e, key_size);
      uint32_t child = GetIndexWord(e + key_size);
      uint32_t count = GetIndexWord(e + key_size + 2);
      if (GetIndexWord(e + key_size + 4) != 0)
        Problem(name, "entry " + std::to_string(i + 1) + " of block " + std::to_string(b) + " has a non-zero third word");
      if (i == 0) node->key = key;
      if (level == 1) {
        leaves.push_back({key, child, count});
      } else {
        Node sub;
        if (!walk(child, level - 1, &sub)) return false;
        if (sub.key != key) Problem(name, "entry " + std::to_string(i + 1) + " of block " + std::to_string(b) + " differs from its child's first key");
        if ((sub.count & 0xFFFF) != count) Problem(name, "count in block " + std::to_string(b) + " differs from its child's sum");
      }
      node->count += count;
    }
    return true;
  };
  if (h.num_records == 0 && expected.empty()) return;
  Node root;
  if (h.index_levels == 0 || !walk(h.index_root, h.index_levels, &root)) broken = true;
  if (broken) return Problem(name, "index tree cannot be walked");
  if (entries != h.num_records)
    Problem(name, "holds " + std::to_string(entries) + " entries, header says " + std::to_string(h.num_records));
  if (leaves.size() != expected.size()) {
    return Problem(name, "has " + std::to_string(leaves.size()) + " leaf entries for " +
                             std::to_string(expected.size()) + " data blocks");
  }
  for (size_t i = 0; i < leaves.size(); ++i) {
    if (leaves[i].block != expected[i].block || leaves[i].count != expected[i].count ||
        leaves[i].key != expected[i].key) {
      Problem(name, "leaf entry " + std::to_string(i + 1) + " does not match data block " +
                        std::to_string(expected[i].block));
      return;
    }
  }
}

void Checker::CheckSecondary() {
  for (const auto& files : FindSecondaryIndexes(fs_, path_, db_.header.num_fields)) {
    if (files.x_path.empty() || files.y_path.empty()) {
      Problem(BaseName(files.x_path.empty() ? files.y_path : files.x_path), "has no partner file");
      continue;
    }
    const std::string xn = BaseName(files.x_path), yn = BaseName(files.y_path);
    OpenedFile x, y;
    Status s = OpenParsed(fs_, files.x_path, &x);
    if (!s.ok()) { Problem(xn, s.message()); continue; }
    s = OpenParsed(fs_, files.y_path, &y);
    if (!s.ok()) { Problem(yn, s.message()); continue; }
    if (x.header.num_records != db_.header.num_records)
      Problem(xn, "holds " + std::to_string(x.header.num_records) + " records, the table " +
                      std::to_string(db_.header.num_records));
    std::vector<std::string> entries;
    std::vector<uint32_t> blocks;
    s = ReadChainRecords(*x.file, x.size, x.header, &entries, &blocks);
    if (!s.ok()) { Problem(xn, s.message()); continue; }
    if (entries.size() != records_.size())
      Problem(xn, "chain holds " + std::to_string(entries.size()) + " entries for " +
                      std::to_string(records_.size()) + " records");
    const auto& xd = x.header.field_descriptors;
    const size_t nsec = xd.size() > size_t{db_.header.key_fields} + 1 ? xd.size() - db_.header.key_fields - 1 : 0;
    uint32_t sec_size = 0;
    for (size_t i = 0; i < nsec; ++i) sec_size += Width(xd[i]);
    // The DB fields the secondary fields copy, when the header names them.
    const auto& dbd = db_.header.field_descriptors;
    std::vector<uint32_t> field_offsets;
    for (uint32_t f = 0, off = 0; f < dbd.size(); off += Width(dbd[f]), ++f) field_offsets.push_back(off);
    std::vector<int> sec_fields;
    for (size_t i = 0; i < nsec; ++i) {
      int f = nsec == 1 && x.header.index_field > 0 ? x.header.index_field - 1
              : i < x.header.field_ids.size()       ? x.header.field_ids[i] - 1
                                                    : -1;
      if (f < 0 || f >= static_cast<int>(dbd.size()) || dbd[f].type != xd[i].type || dbd[f].size != xd[i].size) {
        sec_fields.clear();
        break;
      }
      sec_fields.push_back(f);
    }
    if (sec_fields.size() != nsec) Problem(xn, "does not name the table fields it indexes");
    // Indexes note the table's change counter when they were brought up to date.
    if (x.header.change_count2 != db_.header.change_count2)
      Problem(xn, "is out of date (change counter " + std::to_string(x.header.change_count2) +
                      ", the table's " + std::to_string(db_.header.change_count2) + ")");
    std::map<std::string, size_t> by_key;
    for (size_t r = 0; r < records_.size(); ++r) by_key[records_[r].substr(0, key_size_)] = r;
    std::set<size_t> matched;
    const std::set<uint32_t> chain_blocks(rec_blocks_.begin(), rec_blocks_.end());
    // A case-insensitive index holds its values folded by its sort order.
    std::string order_name;
    const SortOrder* order = SortOrder::Of(x.header, &order_name);
    std::vector<std::pair<size_t, EntryCase>> compared;  // entry, how it stands to its record
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string& e = entries[i];
      if (e.size() < sec_size + key_size_ + 2) break;
      auto it = by_key.find(e.substr(sec_size, key_size_));
      const std::string where = xn + " entry " + std::to_string(i + 1);
      if (it == by_key.end()) { Problem(where, "names no record of the table"); continue; }
      if (!matched.insert(it->second).second) Problem(where, "names a record twice");
      // Blk Num is a hint where to start looking: the vendor engine finds the
      // record by its key and leaves the hints of records that moved to
      // another block as they were. Only a hint naming no block of the
      // table is damage.
      uint32_t blk = static_cast<uint32_t>(GetRecordInt(e.data() + e.size() - 2, 2));
      if (!chain_blocks.count(blk))
        Problem(where, "Blk Num " + std::to_string(blk) + " names no block of the table");
      if (!sec_fields.empty()) {
        std::string values;
        for (int f : sec_fields) values += records_[it->second].substr(field_offsets[f], Width(db_.header.field_descriptors[f]));
        compared.push_back({i, ClassifyEntry(std::string_view(e).substr(0, sec_size), values,
                                             FoldAlphaFields(order, xd, nsec, values))});
      }
    }
    std::vector<EntryCase> cases;
    for (const auto& c : compared) cases.push_back(c.second);
    const EntryCase kind = IndexCaseOf(cases);
    for (const auto& [i, how] : compared)
      if (how == EntryCase::kDifferent || (how != EntryCase::kEither && how != kind))
        Problem(xn + " entry " + std::to_string(i + 1), "differs from the record's field value");
    // The .Y over the .X blocks.
    std::vector<IndexLeaf> leaves;
    const uint32_t ykey = y.header.record_size > 6 ? y.header.record_size - 6 : 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (leaves.empty() || leaves.back().block != blocks[i])
        leaves.push_back({entries[i].substr(0, ykey), blocks[i], 0});
      ++leaves.back().count;
    }
    CheckPrimaryIndex(yn, y, leaves, ykey);
  }
}

}  // namespace

Status CheckTable(FileSystem* fs, const std::string& path, const std::string& password,
                  std::vector<std::string>* problems) {
  Checker c(fs, FindTableDb(fs, path), password, problems);
  return c.Run();
}

Status CheckTable(FileSystem* fs, const std::string& path, std::vector<std::string>* problems) {
  return CheckTable(fs, path, std::string(), problems);
}

Status CheckTable(const std::string& path, std::vector<std::string>* problems) {
  return CheckTable(FileSystem::Default(), path, std::string(), problems);
}

Status CheckTable(const std::string& path, const std::string& password,
                  std::vector<std::string>* problems) {
  return CheckTable(FileSystem::Default(), path, password, problems);
}

}  // namespace paradox
