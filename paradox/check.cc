/*
 * Checks a table and its companion files against each other and appends what disagrees to the
 * caller's list. Run looks for leftovers of interrupted changes, opens the .DB and compares
 * header, block chain and free list. CheckChain leaves behind leaves_, the chain's non-empty
 * blocks with first key and count; the BLOB and index passes read the records again through it, so
 * they run only once chain_ok_ is set. The .MB is scanned into per-block facts before descriptors
 * are judged. The returned Status tells whether the check could run, not whether the table is
 * sound.
 */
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
#include "paradox/read_window_file.h"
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

// A failed step leaves what the earlier ones filled in. Run depends on this: after an encrypted
// status it goes on with out->file and out->header.
Status OpenParsed(FileSystem* fs, const std::string& path, OpenedFile* out) {
  Status s = fs->Open(path, OpenMode::kRead, &out->file);
  if (s.ok()) s = out->file->Size(&out->size);
  if (s.ok()) s = ReadHeader(*out->file, BaseName(path), &out->header);
  return s;
}

// Bytes the field takes in a record. A BCD field takes 17 whatever its descriptor's size says, so
// fields of size 4, BCD and size 10 add up to 31.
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
  void CheckBlobField(size_t f, uint32_t off, bool* need_mb);
  void CheckPrimaryIndex(const std::string& name, const OpenedFile& idx,
                         const std::vector<IndexLeaf>& expected, uint32_t key_size);
  void CheckSecondary();
  // Calls `visit` with every record of the chain, in chain order, reading
  // the chain's blocks again one at a time (CheckChain has read them once
  // without error, and keeps no record).
  Status ForEachRecord(const std::function<void(size_t record, const char* bytes)>& visit);
  // The .MB block at `off` (a block start), read through a one-block cache.
  Status MbBlock(uint64_t off, const char** block);

  // What the .MB scan found at each 4 KiB block of the file: enough to judge
  // descriptors and the free list without keeping the blocks.
  struct MbBlockFacts {
    // Stays false for the later blocks of a run and for blocks the scan did not reach, so a
    // descriptor pointing there finds no facts.
    bool starts = false;  // a block (or run) starts here
    uint8_t type = 0;
    uint8_t live = 0;     // sub-allocated: chunks taken by live slots, at most kMbChunks
    uint16_t size = 0;    // in 4 KiB blocks; 0 for the header block
  };
  // Null unless a scanned block begins at `off`. With 4 KiB blocks, 8192 is entry 2, while 6144
  // fails the alignment test and 12288 yields null if it lies inside a run begun at 8192.
  const MbBlockFacts* MbFactsAt(uint64_t off) const {
    if (off % kMbBlockSize != 0 || off / kMbBlockSize >= mb_facts_.size()) return nullptr;
    const MbBlockFacts& f = mb_facts_[off / kMbBlockSize];
    return f.starts ? &f : nullptr;
  }

  FileSystem* fs_;
  std::string path_;
  std::string password_;
  std::vector<std::string>* problems_;
  std::string name_;
  OpenedFile db_;
  std::vector<IndexLeaf> leaves_;      // per chain block that holds records
  bool chain_ok_ = false;
  uint32_t key_size_ = 0;

  // .MB
  std::unique_ptr<File> mb_;
  uint64_t mb_size_ = 0;
  std::string mb_name_;
  std::string mb_head_;                 // the header block
  std::vector<MbBlockFacts> mb_facts_;  // by block number
  // Values seen, by block number: bit 0 for a run, bit i for slot i of a
  // sub-allocated block (a block is one or the other). A bitmap sized by
  // the file's blocks rather than a set of the values: at most 8 bytes a
  // 4 KiB block, whatever the number of records.
  std::vector<uint64_t> mb_used_;
  // All ones is no multiple of the block size, so it matches no block's offset and means an empty
  // cache.
  uint64_t cached_at_ = ~uint64_t{0};
  std::string cached_block_;
  uint16_t mb_counter_ = 0;
};

// The journal and replacement checks come before the .DB is opened, so their findings reach the
// caller even when opening fails and Run returns that error.
Status Checker::Run() {
  name_ = BaseName(path_);
  CheckJournal();
  CheckReplacement();
  Status s = OpenParsed(fs_, path_, &db_);
  if (s.IsEncrypted() && db_.header.is_data_file()) {
    // Checked as stored in plain, through the password.
    const CodePage* cp = CodePage::Find(ChooseCodePage(db_.header, 0));
    // The password is tested before the file is wrapped. If the test fails, Run returns its
    // status, and no undecoded block gets judged as damage.
    s = VerifyTablePassword(db_.header, *cp, path_, password_);
    if (s.ok()) db_.file = ProtectedFile::ForDb(std::move(db_.file), db_.header);
  }
  if (!s.ok()) return s;
  if (!db_.header.is_data_file()) return Status::NotATable(name_ + " is not a table file");
  // The chain is read block after block, mostly forward, once and again
  // for each BLOB field: a window costs a system call per 128 KiB.
  db_.file = std::make_unique<ReadWindowFile>(std::move(db_.file), db_.header.block_size(), 128 * 1024);
  for (uint16_t i = 0; i < db_.header.key_fields && i < db_.header.field_descriptors.size(); ++i)
    key_size_ += Width(db_.header.field_descriptors[i]);
  CheckHeader();
  CheckChain();
  // Later passes read the blocks in leaves_ again. After a broken chain that list is partial, and
  // comparing it with BLOBs or indexes would produce follow-on reports.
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
  // The product is taken in 64 bits. For a 2048-byte header and 3 blocks of 4096 bytes the file
  // must be exactly 14336 bytes; a longer file is reported as well as a shorter one.
  if (db_.size != full)
    Problem(name_, "file size " + std::to_string(db_.size) + " does not fit " +
                       std::to_string(h.file_blocks) + " blocks");
  if (h.max_blocks != h.file_blocks)
    Problem(name_, "block counts at 0x0C and 0x3A differ");
  if (h.blocks_in_use > h.file_blocks) Problem(name_, "more blocks in use than in the file");
}

// Follows the next links from first_block and collects leaves_. What makes the chain impossible to
// follow returns and leaves chain_ok_ false; a wrong back link, an empty block or a count that
// differs from the header is reported and the check goes on.
void Checker::CheckChain() {
  const TableHeader& h = db_.header;
  const uint32_t rs = h.record_size;
  const uint32_t bs = h.block_size();
  if (rs == 0 || bs <= 6) return Problem(name_, "unusable record or block size");
  // Six bytes of each block are its header: a 2048-byte block with 100-byte records holds (2048 -
  // 6) / 100 = 20.
  const uint32_t cap = (bs - 6) / rs;
  // Block numbers are 16-bit: a bitmap of the file's blocks is small.
  std::vector<bool> chain(size_t{h.file_blocks} + 1);
  uint32_t b = h.first_block, prev = 0, blocks = 0;
  uint64_t total = 0;
  std::string block;
  // An empty table has no first block, no records and no blocks in use; a zero first block without
  // the other two zeros, or the reverse, is reported.
  if ((h.first_block == 0) != (h.num_records == 0 && h.blocks_in_use == 0))
    Problem(name_, "first block " + std::to_string(h.first_block) + " does not fit " +
                       std::to_string(h.num_records) + " records");
  while (b != 0) {
    if (b > h.file_blocks) return Problem(name_, "chain leads to block " + std::to_string(b) + " outside the file");
    // The range is tested first because the number indexes the bitmap, and the bitmap is what
    // stops a cyclic chain.
    if (chain[b]) return Problem(name_, "chain loops at block " + std::to_string(b));
    chain[b] = true;
    if (Status s = ReadBlock(*db_.file, db_.size, h, b, &block); !s.ok())
      return Problem(name_, s.message());
    int16_t add = GetS16LE(block.data() + 4);
    // The stored value is the offset of the last record from the first, or minus the record size
    // when the block is empty. With rs = 100 and cap = 20, 900 means 10 records and 1900 the full
    // 20; 2000 would be 21 and is refused, as are 950 and -50.
    if (add < 0 ? add != -static_cast<int32_t>(rs) : (add % rs != 0 || add / rs + 1u > cap))
      return Problem(name_, "block " + std::to_string(b) + " has a bad record count");
    uint32_t count = add < 0 ? 0 : add / rs + 1;
    if (GetU16LE(block.data() + 2) != prev)
      Problem(name_, "block " + std::to_string(b) + " does not point back at block " + std::to_string(prev));
    // Keeps the block's first key, which is what a leaf entry of the primary index must repeat.
    // Blocks without records get no leaf.
    if (count > 0) leaves_.push_back({block.substr(6, key_size_), b, count});
    else Problem(name_, "block " + std::to_string(b) + " is in the chain but empty");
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
  std::vector<bool> free(chain.size());
  // Problems in the free list break out instead of returning: the chain itself was read to its
  // end, so chain_ok_ still gets set below.
  for (uint32_t f = h.first_free_block; f != 0;) {
    if (f > h.file_blocks) { Problem(name_, "free list leads outside the file"); break; }
    if (chain[f]) { Problem(name_, "block " + std::to_string(f) + " is both in the chain and free"); break; }
    if (free[f]) { Problem(name_, "free list loops"); break; }
    free[f] = true;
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

// `record` counts from 0 over the whole chain. `bytes` points into a buffer the next block
// overwrites, so a visitor must copy what it wants to keep.
Status Checker::ForEachRecord(const std::function<void(size_t record, const char* bytes)>& visit) {
  const uint32_t rs = db_.header.record_size;
  std::string block;
  size_t record = 0;
  for (const IndexLeaf& leaf : leaves_) {
    Status s = ReadBlock(*db_.file, db_.size, db_.header, leaf.block, &block);
    if (!s.ok()) return s;
    for (uint32_t i = 0; i < leaf.count; ++i) visit(record++, block.data() + 6 + size_t{i} * rs);
  }
  return Status::OK();
}

Status Checker::MbBlock(uint64_t off, const char** block) {
  if (off != cached_at_) {
    cached_block_.resize(kMbBlockSize);
    // Forgotten before the read, so a read that fails halfway cannot leave a mixed buffer filed
    // under the old offset.
    cached_at_ = ~uint64_t{0};
    Status s = mb_->ReadAt(off, kMbBlockSize, cached_block_.data());
    if (!s.ok()) return s;
    cached_at_ = off;
  }
  *block = cached_block_.data();
  return Status::OK();
}

// Scans the .MB first, then checks the fields, then the free list: CheckBlobField needs mb_facts_,
// and the last step needs the mb_used_ bits that CheckBlobField sets.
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
    // Blocks and values are read in file order, or close to it.
    if (s.ok()) mb_ = std::make_unique<ReadWindowFile>(std::move(mb_), kMbBlockSize, 128 * 1024);
    if (s.ok()) s = mb_->Size(&mb_size_);
    // With mb_ null the field checks still run and judge the inline values; those stored in the
    // .MB are passed over.
    if (!s.ok()) { Problem(mb_name_, s.message()); mb_.reset(); }
    else CheckMb();
  }
  // Field after field, each a pass over the records: the order the
  // problems are reported in, and the value that claims shared space first.
  uint32_t off = 0;
  for (size_t f = 0; f < fd.size(); ++f) {
    if (IsBlobType(static_cast<FieldType>(fd[f].type))) CheckBlobField(f, off, &need_mb);
    off += Width(fd[f]);
  }
  if (need_mb && mb_path.empty()) Problem(name_, "BLOB values point into a missing .MB file");
  // Listed space must not be in use.
  if (mb_ && !mb_head_.empty()) {
    for (const auto& e : ParseMbFreeList(mb_head_.data())) {
      if (e.kind == kMbFreeListRun) {
        for (uint64_t o = e.offset; o < e.offset + uint64_t{e.amount} * kMbBlockSize; o += kMbBlockSize) {
          const MbBlockFacts* facts = MbFactsAt(o);
          // Bit 0 speaks for a whole run only when the block is of the single type; in a
          // sub-allocated block it stands for slot 0.
          if (facts != nullptr && facts->type == kMbSingleBlob && (mb_used_[o / kMbBlockSize] & 1))
            Problem(mb_name_, "free list holds a BLOB in use at " + std::to_string(o));
        }
      }
    }
  }
}

void Checker::CheckBlobField(size_t f, uint32_t off, bool* need_mb) {
  const auto& fd = db_.header.field_descriptors;
  const uint32_t w = Width(fd[f]);
  const FieldType type = static_cast<FieldType>(fd[f].type);
  // The last 10 bytes of the field refer to the value; what precedes them is the leader, a piece
  // of the value kept in the record. A 20-byte field has a 10-byte leader.
  const uint32_t leader = w - 10;
  std::string data;
  Status s = ForEachRecord([&](size_t r, const char* record) {
    const char* field = record + off;
    if (AllZero(field, w)) return;
    // Built only for a problem: most values have none.
    auto where = [&] { return name_ + " record " + std::to_string(r + 1) + " field " + std::to_string(f + 1); };
    auto problem = [&](const std::string& what) { Problem(where(), what); };
    BlobDescriptor d = ParseBlobDescriptor(field, w);
    if (d.in_leader()) {
      if (d.length > leader) problem("inline value longer than its leader");
      return;
    }
    *need_mb = true;
    if (!mb_) return;
    const uint64_t boff = d.block_offset();
    const MbBlockFacts* facts = MbFactsAt(boff);
    const char* blk = nullptr;
    if (facts == nullptr) return problem("points at no block of " + mb_name_);
    if (!MbBlock(boff, &blk).ok()) return problem("points at no block of " + mb_name_);
    uint64_t& used = mb_used_[boff / kMbBlockSize];
    uint16_t mod = 0;
    if (d.index() == 0xFF) {
      if (GetU8(blk) != kMbSingleBlob) return problem("points at a block that is not a BLOB run");
      if (GetU32LE(blk + 3) != d.length) problem("length differs from the BLOB block's");
      // The run must hold its own header before the value: two blocks give 8192 bytes, of which
      // the value can use 8192 less kMbSingleBlobData.
      if (uint64_t{facts->size} * kMbBlockSize < uint64_t{d.length} + kMbSingleBlobData)
        problem("length runs past its BLOB block");
      mod = GetU16LE(blk + 7);
      if (used & 1) problem("shares its BLOB block with another value");
      used |= 1;
      // Reads just enough to compare the leader, so a huge value is not loaded whole. The 8 extra
      // bytes let that comparison start up to 8 bytes into the value.
      size_t n = std::min<size_t>(d.length, leader + 8);
      data.resize(n);
      if (boff + kMbSingleBlobData + n > mb_size_ ||
          !mb_->ReadAt(boff + kMbSingleBlobData, n, data.data()).ok())
        return problem("BLOB data lies past the end of the file");
    } else {
      // The index is bounded before GetMbSlot reads the slot and before it serves as the shift
      // count for `bit`.
      if (GetU8(blk) != kMbSubAllocated || d.index() >= kMbSlotCount) return problem("points at a bad sub-allocated slot");
      MbSlot slot = GetMbSlot(blk, d.index());
      if (!slot.live()) return problem("points at a free slot");
      if (slot.length() != d.length) problem("length differs from its slot's");
      mod = slot.mod;
      const uint64_t bit = uint64_t{1} << d.index();
      if (used & bit) problem("shares its slot with another value");
      used |= bit;
      // A damaged start beyond the block is clamped to the block's end, which makes n zero; a
      // length too long for the block is cut the same way. The copy thus stays inside blk.
      size_t at = std::min<size_t>(size_t{slot.start} * kMbChunkSize, kMbBlockSize);
      size_t n = std::min<size_t>(d.length, kMbBlockSize - at);
      data.assign(blk + at, n);
    }
    if (mod != d.mod) problem("modification number differs from the BLOB's");
    if (d.mod > mb_counter_) problem("modification number above the counter of " + mb_name_);
    // The writer's own rule, so that any value it stores passes.
    const size_t from = LeaderSourceOffset(type, data, d.length);
    // The part of the leader that the value can fill: with a 10-byte leader, length 6 and from = 0
    // this is 6, and the rest of the leader is not compared. When fewer bytes were loaded than the
    // comparison needs, it is skipped.
    size_t n = std::min<size_t>(leader, d.length - std::min<size_t>(from, d.length));
    if (data.size() >= from + n && data.compare(from, n, field, n) != 0)
      problem("leader differs from the start of the value");
  });
  if (!s.ok()) Problem(name_, s.message());
}

// Steps through the .MB from run to run, filling mb_facts_, then tests the free list against those
// facts. An unreadable header block drops mb_; a bad later block stops the scan, and what was
// recorded up to there is still used.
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
  // Descriptors and free-list entries hold 32-bit offsets: the facts of
  // blocks past 4 GiB would never be asked for.
  mb_facts_.assign(static_cast<size_t>(std::min(mb_size_, uint64_t{1} << 32) / kMbBlockSize), MbBlockFacts());
  mb_used_.assign(mb_facts_.size(), 0);
  mb_facts_[0] = {true, GetU8(head.data()), 0, 0};
  if (GetU8(head.data()) == kMbSubAllocated)
    mb_facts_[0].live = static_cast<uint8_t>(std::min(kMbChunks, MbLiveChunks(head.data())));
  mb_head_ = head;
  std::string blk(kMbBlockSize, '\0');
  for (uint64_t off = kMbBlockSize; off + kMbBlockSize <= mb_size_;) {
    if (!mb_->ReadAt(off, kMbBlockSize, blk.data()).ok()) break;
    uint8_t type = GetU8(blk.data());
    uint16_t size = GetU16LE(blk.data() + 1);
    // The size is what leads to the next block: zero would never advance, and a size past the end
    // or an unknown type leaves no reliable start to go on from. Hence the scan stops here.
    if ((type != kMbSingleBlob && type != kMbSubAllocated && type != kMbFreeRun) || size == 0 ||
        off + uint64_t{size} * kMbBlockSize > mb_size_ || (type == kMbSubAllocated && size != 1)) {
      Problem(mb_name_, "block at " + std::to_string(off) + " has type " + std::to_string(type) +
                            " and size " + std::to_string(size));
      break;
    }
    MbBlockFacts facts = {true, type, 0, size};
    if (type == kMbSubAllocated) {
      // Clamped to kMbChunks, so the free-list check below can subtract it without wrapping below
      // zero.
      facts.live = static_cast<uint8_t>(std::min(kMbChunks, MbLiveChunks(blk.data())));
      std::vector<std::pair<uint32_t, uint32_t>> ranges;
      for (uint32_t i = 0; i < kMbSlotCount; ++i) {
        MbSlot s = GetMbSlot(blk.data(), i);
        if (!s.live()) continue;
        uint32_t a = s.start, b = s.start + s.chunks;
        if (a < kMbFirstDataChunk || b > kMbBlockSize / kMbChunkSize || s.chunks == 0 || s.last == 0 ||
            s.last > kMbChunkSize)
          Problem(mb_name_, "slot " + std::to_string(i) + " of block " + std::to_string(off) + " is out of range");
        // Ranges are half-open: 10 to 14 and 14 to 16 touch without overlapping, while 10 to 14
        // and 13 to 15 overlap. Slots reported as out of range are compared too.
        for (auto& r : ranges)
          if (a < r.second && r.first < b)
            Problem(mb_name_, "slots overlap in block " + std::to_string(off));
        ranges.push_back({a, b});
      }
    }
    if (off / kMbBlockSize < mb_facts_.size()) mb_facts_[off / kMbBlockSize] = facts;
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
      // Entries that clash are not added, so `listed` holds disjoint ranges and the two neighbours
      // are enough to test. With 8192 to 16384 listed, an entry at 12288 is caught by the left
      // neighbour's end.
      if ((next != listed.end() && next->first < end) ||
          (next != listed.begin() && std::prev(next)->second > e.offset)) {
        problems_->push_back(where + ": overlaps space another entry lists");
        continue;
      }
      listed[e.offset] = end;
    }
    const MbBlockFacts* facts = MbFactsAt(e.offset);
    if (e.kind == kMbFreeSubAllocated) {
      if (facts == nullptr || facts->type != kMbSubAllocated) {
        problems_->push_back(where + ": not a sub-allocated block");
        continue;
      }
      uint32_t free = kMbChunks - facts->live;
      if (free != e.amount)
        problems_->push_back(where + ": lists " + std::to_string(e.amount) + " free chunks, the block has " +
                             std::to_string(free));
    } else if (e.kind == kMbFreeListRun) {
      uint64_t o = e.offset, end = e.offset + uint64_t{e.amount} * kMbBlockSize;
      // A listed run may consist of several adjacent free runs: 5 blocks can be runs of 2 and 3.
      // Runs of 2 and 4 would step over `end`, and the inequality below reports that.
      while (o < end) {
        const MbBlockFacts* b = MbFactsAt(o);
        // The header block (size 0) would never move the walk on.
        if (b == nullptr || b->type != kMbFreeRun || b->size == 0) break;
        o += uint64_t{b->size} * kMbBlockSize;
      }
      if (o != end) problems_->push_back(where + ": not a free run of " + std::to_string(e.amount) + " blocks");
    } else if (e.kind != 1) {
      problems_->push_back(where + ": unknown kind " + std::to_string(e.kind));
    }
  }
}

// Serves both kinds of tree: a .PX over the table's blocks and a .Y over the blocks of its .X.
// `expected` lists the leaves the tree must yield, in order.
void Checker::CheckPrimaryIndex(const std::string& name, const OpenedFile& idx,
                                const std::vector<IndexLeaf>& expected, uint32_t key_size) {
  const TableHeader& h = idx.header;
  // An entry is the key followed by three 2-byte words: a block number, a record count and a third
  // word that must be zero.
  if (h.record_size != key_size + 6)
    return Problem(name, "record size " + std::to_string(h.record_size) + " does not fit the key");
  const uint32_t rs = h.record_size;
  // Walk the tree from the root; collect leaves in order.
  struct Node { std::string key; uint32_t count; };
  std::vector<IndexLeaf> leaves;
  uint32_t entries = 0;
  std::set<uint32_t> seen;
  bool broken = false;
  // Recurses down to level 1, whose entries name data blocks rather than tree blocks. `seen`
  // admits a block once, so a damaged tree cannot loop. `node` hands the block's first key and the
  // sum of its counts up for the parent to compare.
  std::function<bool(uint32_t, int, Node*)> walk = [&](uint32_t b, int level, Node* node) -> bool {
    if (b == 0 || b > h.file_blocks || !seen.insert(b).second) {
      Problem(name, "tree points at block " + std::to_string(b) + " outside the file or twice");
      return false;
    }
    std::string blk;
    if (!ReadBlock(*idx.file, idx.size, h, b, &blk).ok()) return false;
    int16_t add = GetS16LE(blk.data() + 4);
    // The last entry starts at 6 + add and must end inside the block: with rs = 20, add = 40 means
    // 3 entries and needs 66 bytes.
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
        // Counts are stored in 16 bits, so the comparison is modulo 65536: a child summing to
        // 70000 must appear as 4464.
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
  // Entries of every level count: a root of 2 entries over leaf blocks of 10 and 5 makes 17.
  if (entries != h.num_records)
    Problem(name, "holds " + std::to_string(entries) + " entries, header says " + std::to_string(h.num_records));
  if (leaves.size() != expected.size()) {
    return Problem(name, "has " + std::to_string(leaves.size()) + " leaf entries for " +
                             std::to_string(expected.size()) + " data blocks");
  }
  // Equal sizes were established above, so i is valid in both lists. The loop stops at the first
  // mismatch, since one shifted entry makes those after it differ as well.
  for (size_t i = 0; i < leaves.size(); ++i) {
    if (leaves[i].block != expected[i].block || leaves[i].count != expected[i].count ||
        leaves[i].key != expected[i].key) {
      Problem(name, "leaf entry " + std::to_string(i + 1) + " does not match data block " +
                        std::to_string(expected[i].block));
      return;
    }
  }
}

// For each index, walks the .X once to prove its chain, works out which table fields it copies,
// matches its entries to the records by key, and last checks the .Y tree against the .X blocks. A
// file that cannot be opened, or an .X whose first walk fails, is reported and the next index is
// taken.
void Checker::CheckSecondary() {
  const auto indexes = FindSecondaryIndexes(fs_, path_, db_.header.num_fields);
  if (indexes.empty()) return;
  uint64_t records = 0;
  std::set<uint32_t> chain_blocks;
  for (const IndexLeaf& leaf : leaves_) {
    records += leaf.count;
    chain_blocks.insert(leaf.block);
  }
  for (const auto& files : indexes) {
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
    x.file = std::make_unique<ReadWindowFile>(std::move(x.file), x.header.block_size(), 128 * 1024);
    // A first walk of the .X chain proves it whole before any entry is
    // judged, and gives the .Y's leaves (one per .X block).
    std::vector<IndexLeaf> y_leaves;
    const uint32_t ykey = y.header.record_size > 6 ? y.header.record_size - 6 : 0;
    uint64_t entries = 0;
    s = ForEachChainRecord(*x.file, x.size, x.header, [&](uint32_t block, const char* e) {
      // A change of block number starts a new leaf, keyed by the start of that block's first
      // entry. The minimum keeps the copy inside the entry when the .Y claims a longer key.
      if (y_leaves.empty() || y_leaves.back().block != block)
        y_leaves.push_back({std::string(e, std::min<uint32_t>(ykey, x.header.record_size)), block, 0});
      ++y_leaves.back().count;
      ++entries;
    });
    if (!s.ok()) { Problem(xn, s.message()); continue; }
    if (entries != records)
      Problem(xn, "chain holds " + std::to_string(entries) + " entries for " + std::to_string(records) +
                      " records");
    const auto& xd = x.header.field_descriptors;
    // An .X record is the indexed fields, then the table's key fields, then one hint field: 5
    // fields over a 2-field key leave nsec = 2. Too few fields give 0 instead of wrapping.
    const size_t nsec = xd.size() > size_t{db_.header.key_fields} + 1 ? xd.size() - db_.header.key_fields - 1 : 0;
    uint32_t sec_size = 0;
    for (size_t i = 0; i < nsec; ++i) sec_size += Width(xd[i]);
    // The DB fields the secondary fields copy, when the header names them.
    const auto& dbd = db_.header.field_descriptors;
    std::vector<uint32_t> field_offsets;
    // `off` grows by the width of field f before f moves on: widths 4, 10 and 8 give offsets 0, 4
    // and 14.
    for (uint32_t f = 0, off = 0; f < dbd.size(); off += Width(dbd[f]), ++f) field_offsets.push_back(off);
    std::vector<int> sec_fields;
    for (size_t i = 0; i < nsec; ++i) {
      // Field numbers in the header count from 1, hence the subtraction; a missing number becomes
      // -1 and fails the test below.
      int f = nsec == 1 && x.header.index_field > 0 ? x.header.index_field - 1
              : i < x.header.field_ids.size()       ? x.header.field_ids[i] - 1
                                                    : -1;
      // One unmatched field clears the list, so either each secondary field has a source or the
      // values of this index are not compared.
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
    // Every entry's record is found by its key. The records' keys (with the
    // values the index copies) are held a share at a time: the keys fall
    // into shares by their hash, and each share takes a walk of the table
    // and of the .X, so memory stays bounded whatever the table's size.
    const uint32_t es = x.header.record_size;
    constexpr uint8_t kNotCompared = 0xFF;
    std::vector<uint8_t> cases;  // how each entry stands to its record (EntryCase), by entry
    // Ensures that the key after the secondary values and the two-byte hint at the end both lie
    // inside the entry; shorter entries are not matched to records.
    if (es >= sec_size + key_size_ + 2) {
      uint32_t values_size = 0;
      for (int f : sec_fields) values_size += Width(dbd[f]);
      constexpr uint64_t kShareBytes = 16 << 20;
      const uint64_t per_record = 160 + key_size_ + values_size;
      // 160 is an allowance per record on top of its key and values. A million records with an
      // 8-byte key and 32 bytes of values come to 200,000,000 bytes, which rounds up to 12 shares
      // of 16 MiB.
      const uint64_t shares = std::max<uint64_t>(1, (records * per_record + kShareBytes - 1) / kShareBytes);
      auto share_of = [shares](std::string_view key) { return std::hash<std::string_view>()(key) % shares; };
      std::string order_name;
      const SortOrder* order = SortOrder::Of(x.header, &order_name);
      if (!sec_fields.empty()) cases.assign(static_cast<size_t>(entries), kNotCompared);
      std::vector<std::pair<uint64_t, std::string>> found;  // entry, problem: reported in entry order
      struct Keyed {
        uint64_t record;
        std::string values;
      };
      for (uint64_t share = 0; share < shares; ++share) {
        std::map<std::string, Keyed, std::less<>> by_key;
        s = ForEachRecord([&](size_t r, const char* rec) {
          const std::string_view key(rec, key_size_);
          if (share_of(key) != share) return;
          Keyed& k = by_key[std::string(key)];  // the last record of a key stands
          k.record = r;
          k.values.clear();
          for (int f : sec_fields) k.values.append(rec + field_offsets[f], Width(dbd[f]));
        });
        if (!s.ok()) return Problem(name_, s.message());
        // Can be kept per share: equal keys hash alike, so two entries naming one record meet in
        // the same share.
        std::set<uint64_t> matched;
        uint64_t i = 0;
        s = ForEachChainRecord(*x.file, x.size, x.header, [&](uint32_t, const char* e) {
          // Numbered before the share test, so an entry has the same number in every walk and its
          // slot in `cases` stays its own.
          const uint64_t entry = i++;
          const std::string_view key(e + sec_size, key_size_);
          if (share_of(key) != share) return;
          auto it = by_key.find(key);
          if (it == by_key.end()) return found.push_back({entry, "names no record of the table"});
          if (!matched.insert(it->second.record).second) found.push_back({entry, "names a record twice"});
          // Blk Num is a hint where to start looking: the vendor engine finds the
          // record by its key and leaves the hints of records that moved to
          // another block as they were. Only a hint naming no block of the
          // table is damage.
          uint32_t blk = static_cast<uint32_t>(GetRecordInt(e + es - 2, 2));
          if (!chain_blocks.count(blk))
            found.push_back({entry, "Blk Num " + std::to_string(blk) + " names no block of the table"});
          if (!sec_fields.empty()) {
            const std::string& values = it->second.values;
            cases[entry] = static_cast<uint8_t>(ClassifyEntry(std::string_view(e, sec_size), values,
                                                              FoldAlphaFields(order, xd, nsec, values)));
          }
        });
        if (!s.ok()) return Problem(xn, s.message());
      }
      // Shares report in hash order. Sorting restores entry order, and a stable sort keeps two
      // problems of one entry in the order they were found.
      std::stable_sort(found.begin(), found.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [entry, what] : found) Problem(xn + " entry " + std::to_string(entry + 1), what);
    }
    // A case-insensitive index holds its values folded by its sort order.
    const auto as_is = std::count(cases.begin(), cases.end(), static_cast<uint8_t>(EntryCase::kAsIs));
    const auto folded = std::count(cases.begin(), cases.end(), static_cast<uint8_t>(EntryCase::kFolded));
    // The two counts settle one case for the whole index. Entries whose values look the same
    // either way fit both, so the loop below does not hold them against it.
    const EntryCase kind = IndexCaseOf(static_cast<size_t>(as_is), static_cast<size_t>(folded));
    for (size_t i = 0; i < cases.size(); ++i) {
      if (cases[i] == kNotCompared) continue;
      const auto how = static_cast<EntryCase>(cases[i]);
      if (how == EntryCase::kDifferent || (how != EntryCase::kEither && how != kind))
        Problem(xn + " entry " + std::to_string(i + 1), "differs from the record's field value");
    }
    // The .Y over the .X blocks.
    CheckPrimaryIndex(yn, y, y_leaves, ykey);
  }
}

}  // namespace

// FindTableDb supplies the .DB path the check works on. Problems are appended, so a caller
// checking several tables into one vector keeps the earlier ones.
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
