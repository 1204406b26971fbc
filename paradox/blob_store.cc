/*
 * Gives BLOB values space in the .MB and takes it back, holding the changes in memory until a
 * WriteBatch gets them. Load fills header_, which every later step edits; Append tries the free
 * list there, then the end of the file, and puts new bytes in changed_, while AppendStreamed only
 * reserves a run and remembers its source. Free marks space dead in the same two places, so a
 * later Append can reuse it before anything is written. QueueInto hands everything over, and
 * Commit does so with a batch of its own. EncodeBlobField then puts the resulting descriptor into
 * the record.
 */
#include "paradox/blob_store.h"

#include <algorithm>
#include <cstring>

#include "paradox/coding.h"
#include "paradox/graphic_header.h"
#include "paradox/mb_layout.h"
#include "paradox/write_journal.h"

namespace paradox {

namespace {

// Rounds up: a value one byte longer than a chunk takes two.
uint8_t ChunksFor(size_t len) { return static_cast<uint8_t>((len + kMbChunkSize - 1) / kMbChunkSize); }

// `len` must be above 0. `last` is the number of bytes used in the final chunk, so a value that
// fills its chunks exactly gets a full kMbChunkSize there, not 0.
MbSlot SlotFor(size_t len, uint8_t start, uint16_t mod) {
  MbSlot slot;
  slot.start = start;
  slot.chunks = ChunksFor(len);
  slot.mod = mod;
  slot.last = static_cast<uint8_t>(len - kMbChunkSize * (slot.chunks - 1u));
  return slot;
}

// The run's head takes room in its first block, so a value of exactly kMbBlockSize bytes needs two
// blocks.
uint64_t RunBlocks(size_t len) {
  return (uint64_t{len} + kMbSingleBlobData + kMbBlockSize - 1) / kMbBlockSize;
}

// The block count is stored in 16 bits, so callers must keep `blocks` at or below 0xFFFF.
std::string RunHead(uint8_t type, uint64_t blocks, uint32_t len, uint16_t mod) {
  std::string head(kMbSingleBlobData, '\0');
  PutU8(head.data(), type);
  PutU16LE(head.data() + 1, static_cast<uint16_t>(blocks));
  PutU32LE(head.data() + 3, len);
  PutU16LE(head.data() + 7, mod);
  return head;
}

// True when another entry of the list (such as the kind-1 entries whose
// meaning is unknown) names space in [from, to): that space is left alone.
bool NamedElsewhere(const std::vector<MbFreeEntry>& list, size_t self, uint64_t from, uint64_t to) {
  for (size_t i = 0; i < list.size(); ++i)
    if (i != self && list[i].offset >= from && list[i].offset < to) return true;
  return false;
}

}  // namespace

BlobStore::BlobStore(FileSystem* fs, std::string db_path, std::string mb_path, File* file,
                     uint64_t size)
    : fs_(fs), db_path_(std::move(db_path)), mb_path_(std::move(mb_path)), file_(file), size_(size) {}

Status BlobStore::Load() {
  if (size_ < kMbBlockSize || size_ % kMbBlockSize != 0)
    return Status::Corruption("BLOB file length is not a whole number of 4 KiB blocks");
  header_.resize(kMbBlockSize);
  Status s = file_->ReadAt(0, kMbBlockSize, header_.data());
  if (!s.ok()) return s;
  if (GetU8(header_.data()) != kMbHeaderBlock)
    return Status::Corruption("BLOB file does not start with its header block");
  return Status::OK();
}

// Pending bytes win over the file, so a second value placed in one change sees the slots the first
// one took. Blocks past the file's old end exist only in changed_ until the batch is written.
Status BlobStore::ReadBlock(uint64_t off, size_t n, std::string* out) {
  auto it = changed_.find(off);
  if (it != changed_.end() && it->second.size() >= n) {
    *out = it->second.substr(0, n);
    return Status::OK();
  }
  out->assign(n, '\0');
  return file_->ReadAt(off, n, out->data());
}

// A listed sub-allocated block with a free slot and enough free chunks in
// one piece.
bool BlobStore::PlaceInListedBlock(const std::string& data, uint16_t mod, BlobDescriptor* d,
                                   Status* s) {
  // A true result means the search is over, either with the value placed or with a read error in
  // *s; false sends Append to the end of the file.
  auto list = ParseMbFreeList(header_.data());
  const uint8_t need = ChunksFor(data.size());
  for (size_t k = 0; k < list.size(); ++k) {
    MbFreeEntry& e = list[k];
    if (e.kind != kMbFreeSubAllocated || e.amount < need || e.offset == 0 ||
        e.offset + kMbBlockSize > size_ || NamedElsewhere(list, k, e.offset, e.offset + kMbBlockSize))
      continue;
    std::string block;
    *s = ReadBlock(e.offset, kMbBlockSize, &block);
    if (!s->ok()) return true;
    if (GetU8(block.data()) != kMbSubAllocated || GetU16LE(block.data() + 1) != 1) continue;
    std::vector<bool> used(kMbBlockSize / kMbChunkSize, false);
    int free_slot = -1;
    bool sane = true;
    // Runs downwards so that the highest free slot is taken, as Append does in a new block.
    for (int i = kMbSlotCount - 1; i >= 0; --i) {
      MbSlot slot = GetMbSlot(block.data(), i);
      if (!slot.live()) {
        if (free_slot < 0) free_slot = i;
        continue;
      }
      // One slot outside the data area rules out the whole block. Clearing `sane` also stops the
      // marking loop before it would index past `used`.
      if (slot.start < kMbFirstDataChunk || slot.start + slot.chunks > used.size()) sane = false;
      for (uint32_t c = slot.start; sane && c < slot.start + slot.chunks; ++c) used[c] = true;
    }
    if (!sane || free_slot < 0) continue;
    uint32_t start = 0, run = 0;
    // The listed amount is a total and may be scattered. Free pieces of 2 and 1 chunks pass the
    // amount test for a need of 3, but never form a run of 3.
    for (uint32_t c = kMbFirstDataChunk; c < used.size() && run < need; ++c) {
      if (used[c]) {
        run = 0;
      } else {
        if (run == 0) start = c;
        ++run;
      }
    }
    if (run < need) continue;
    PutMbSlot(block.data(), free_slot, SlotFor(data.size(), static_cast<uint8_t>(start), mod));
    std::copy(data.begin(), data.end(), block.begin() + start * kMbChunkSize);
    changed_[e.offset] = block;
    // Counted again from the block's live slots rather than lowered by `need`, so the listed
    // amount matches the block.
    const uint32_t left = kMbChunks - MbLiveChunks(block.data());
    // Saved first because `e` refers into the list, and the erase below would leave it naming
    // another entry or none.
    const uint64_t off = e.offset;
    if (left == 0) list.erase(list.begin() + k);
    else e.amount = static_cast<uint16_t>(left);
    PutMbFreeList(header_.data(), list);
    // Blocks start at multiples of 4 KiB, which leaves the low byte free for the slot: block
    // 0x3000 and slot 5 give 0x3005.
    d->offset_index = static_cast<uint32_t>(off) | static_cast<uint32_t>(free_slot);
    return true;
  }
  return false;
}

// A listed free run big enough for the value; what is left stays a listed
// free run.
bool BlobStore::PlaceInListedRun(const std::string& data, uint16_t mod, BlobDescriptor* d,
                                 Status* s) {
  auto list = ParseMbFreeList(header_.data());
  const uint64_t need = RunBlocks(data.size());
  for (size_t k = 0; k < list.size(); ++k) {
    MbFreeEntry& e = list[k];
    // For a free run the amount counts blocks, not chunks.
    if (e.kind != kMbFreeListRun || e.amount < need || e.offset == 0 ||
        e.offset + uint64_t{e.amount} * kMbBlockSize > size_ ||
        NamedElsewhere(list, k, e.offset, e.offset + uint64_t{e.amount} * kMbBlockSize))
      continue;
    std::string head;
    *s = ReadBlock(e.offset, kMbSingleBlobData, &head);
    if (!s->ok()) return true;
    // Only a single run of exactly the listed size is taken apart.
    if (GetU8(head.data()) != kMbFreeRun || GetU16LE(head.data() + 1) != e.amount) continue;
    std::string run(need * kMbBlockSize, '\0');
    const uint32_t len = static_cast<uint32_t>(data.size());
    std::string h = RunHead(kMbSingleBlob, need, len, mod);
    std::copy(h.begin(), h.end(), run.begin());
    std::copy(data.begin(), data.end(), run.begin() + kMbSingleBlobData);
    const uint64_t off = e.offset;
    // Replaces the bare head that Free may have left here earlier in the same change.
    changed_[off] = run;
    // The value takes the front and the list entry moves to the remainder, which gets a free head
    // of its own. A run of 5 blocks at 0x8000 that serves a need of 2 leaves 3 blocks listed at
    // 0xA000.
    if (e.amount > need) {
      const uint64_t rest = off + need * kMbBlockSize;
      changed_[rest] = RunHead(kMbFreeRun, e.amount - need, 0, 0);
      e.offset = static_cast<uint32_t>(rest);
      e.amount = static_cast<uint16_t>(e.amount - need);
    } else {
      list.erase(list.begin() + k);
    }
    PutMbFreeList(header_.data(), list);
    d->offset_index = static_cast<uint32_t>(off) | 0xFF;
    return true;
  }
  return false;
}

// Advances the header copy at once, so values of one change get different numbers. The last number
// given out is 0xFFFF; after that it fails rather than wrap to 0.
Status BlobStore::TakeModNumber(uint16_t* mod) {
  const uint32_t counter = GetU16LE(header_.data() + kMbCounter);
  if (counter >= 0xFFFF) return Status::NotSupported("BLOB modification counter is exhausted");
  *mod = static_cast<uint16_t>(counter + 1);
  PutU16LE(header_.data() + kMbCounter, *mod);
  return Status::OK();
}

Status BlobStore::Append(const std::string& data, BlobDescriptor* d) {
  if (data.size() > 0xFFFFFFFFull) return Status::NotSupported("BLOB value is too large");
  uint16_t mod = 0;
  Status s = TakeModNumber(&mod);
  if (!s.ok()) return s;
  const uint32_t len = static_cast<uint32_t>(data.size());
  d->length = len;
  d->mod = mod;
  const bool small = len <= kMbSmallLimit;
  // The placement functions fill only offset_index; length and mod are set above. When they return
  // true, `s` may still hold a read error.
  if (small ? PlaceInListedBlock(data, mod, d, &s) : PlaceInListedRun(data, mod, d, &s)) return s;

  // At the end of the file, which streamed values keep for themselves.
  if (!streamed_.empty())
    return Status::InvalidArgument("values in memory must be placed before streamed ones");
  const uint64_t off = size_;
  std::string block;
  uint8_t index;
  if (small) {
    block.assign(kMbBlockSize, '\0');
    PutU8(block.data(), kMbSubAllocated);
    PutU16LE(block.data() + 1, 1);
    index = kMbSlotCount - 1;
    PutMbSlot(block.data(), index, SlotFor(len, kMbFirstDataChunk, mod));
    std::copy(data.begin(), data.end(), block.begin() + kMbFirstDataChunk * kMbChunkSize);
  } else {
    const uint64_t blocks = RunBlocks(len);
    if (blocks > 0xFFFF) return Status::NotSupported("BLOB value is too large");
    block.assign(blocks * kMbBlockSize, '\0');
    std::string h = RunHead(kMbSingleBlob, blocks, len, mod);
    std::copy(h.begin(), h.end(), block.begin());
    std::copy(data.begin(), data.end(), block.begin() + kMbSingleBlobData);
    index = 0xFF;
  }
  // The descriptor has 32 bits for the position, so the file must stay within that range.
  if (off + block.size() > 0xFFFFFFFFull)
    return Status::NotSupported("BLOB file would grow past 4 GiB");
  changed_[off] = std::move(block);
  // The size comes from the map because `block` has been moved from. The next append starts here.
  size_ = off + changed_[off].size();
  if (small) {
    // List the new block's free room so that later values can use it.
    auto list = ParseMbFreeList(header_.data());
    list.push_back({static_cast<uint32_t>(off), kMbFreeSubAllocated,
                    static_cast<uint16_t>(kMbChunks - ChunksFor(len))});
    PutMbFreeList(header_.data(), list);  // a full list leaves the room unlisted
  }
  d->offset_index = static_cast<uint32_t>(off) | index;
  return Status::OK();
}

Status BlobStore::AppendStreamed(const ValueSource& value, BlobDescriptor* d) {
  const uint64_t len = value.size();
  const uint64_t blocks = RunBlocks(len);
  // Both limits are checked before a modification number is taken, so a refused value uses none
  // up. The block limit also keeps the length well inside 32 bits.
  if (blocks > 0xFFFF) {
    return Status::NotSupported("BLOB value of " + std::to_string(len) +
                                " bytes is too large: a value holds at most " +
                                std::to_string(0xFFFF * uint64_t{kMbBlockSize} - kMbSingleBlobData) +
                                " bytes");
  }
  const uint64_t off = size_;
  if (off + blocks * kMbBlockSize > 0xFFFFFFFFull)
    return Status::NotSupported("BLOB file would grow past 4 GiB");
  uint16_t mod = 0;
  Status s = TakeModNumber(&mod);
  if (!s.ok()) return s;
  streamed_.push_back({off, blocks, static_cast<uint32_t>(len), mod, &value});
  // Reserves the run without holding its bytes, so the next streamed value starts behind it.
  size_ = off + blocks * kMbBlockSize;
  d->offset_index = static_cast<uint32_t>(off) | 0xFF;
  d->length = static_cast<uint32_t>(len);
  d->mod = mod;
  return Status::OK();
}

namespace {

// The bytes [at, at + n) of a streamed value's block run: its head, the
// value, zeros to the end of the run.
Status FillRun(const std::string& head, const ValueSource& value, uint32_t length, uint64_t at,
               size_t n, char* out) {
  const uint64_t value_end = kMbSingleBlobData + uint64_t{length};
  // Each turn copies from one zone only, so a request may straddle them. One that starts at 0
  // takes the head first, then the value from its own offset 0, because value reads are shifted
  // back by the head's size.
  for (size_t i = 0; i < n;) {
    const uint64_t p = at + i;
    size_t k;
    if (p < kMbSingleBlobData) {
      k = static_cast<size_t>(std::min<uint64_t>(kMbSingleBlobData - p, n - i));
      std::memcpy(out + i, head.data() + p, k);
    } else if (p < value_end) {
      k = static_cast<size_t>(std::min<uint64_t>(value_end - p, n - i));
      Status s = value.ReadAt(p - kMbSingleBlobData, k, out + i);
      if (!s.ok()) return s;
    } else {
      k = n - i;
      std::memset(out + i, 0, k);
    }
    i += k;
  }
  return Status::OK();
}

}  // namespace

void BlobStore::QueueInto(WriteBatch* batch) {
  for (const auto& [off, bytes] : changed_) batch->Write(file_, mb_path_, off, bytes);
  batch->Write(file_, mb_path_, 0, header_);
  for (const StreamedRun& run : streamed_) {
    std::string head = RunHead(kMbSingleBlob, run.blocks, run.length, run.mod);
    // The callback owns copies of the head and the run because streamed_ is cleared below, before
    // the batch calls it. The ValueSource is still only pointed to.
    batch->WriteStreamed(file_, mb_path_, run.offset, run.blocks * kMbBlockSize,
                         [head, run](uint64_t at, size_t n, char* out) {
                           return FillRun(head, *run.value, run.length, at, n, out);
                         });
  }
  changed_.clear();
  streamed_.clear();
}

Status BlobStore::Commit() {
  WriteBatch batch(fs_, db_path_);
  QueueInto(&batch);
  Status s = batch.Commit();
  // The batch ends with this call, so its state is kept for needs_reopen().
  needs_reopen_ = batch.needs_reopen();
  return s;
}

Status BlobStore::Free(const BlobDescriptor& d) {
  if (d.in_leader()) return Status::OK();
  const uint64_t off = d.block_offset();
  // Offset 0 is the header block, which no value can occupy.
  if (off == 0 || off % kMbBlockSize != 0 || off + kMbBlockSize > size_) return Status::OK();
  auto list = ParseMbFreeList(header_.data());
  if (d.index() == 0xFF) {
    std::string head;
    Status s = ReadBlock(off, kMbSingleBlobData, &head);
    if (!s.ok()) return s;
    // Length and modification number must both match, so a stale descriptor cannot free a run that
    // has since gone to another value. A second Free of the same run stops here too, as its type
    // has changed.
    if (GetU8(head.data()) != kMbSingleBlob || GetU32LE(head.data() + 3) != d.length ||
        GetU16LE(head.data() + 7) != d.mod)
      return Status::OK();
    const uint16_t blocks = GetU16LE(head.data() + 1);
    // The old length stays, the modification number goes.
    PutU8(head.data(), kMbFreeRun);
    PutU16LE(head.data() + 7, 0);
    // A run still pending keeps its full bytes, since it may be what extends the file; for one
    // already in the file, the head is all that changes.
    auto it = changed_.find(off);
    if (it != changed_.end()) it->second.replace(0, head.size(), head);
    else changed_[off] = head;
    // A run already in the list must not be added twice, or two values could be given the same
    // blocks.
    for (const auto& e : list)
      if (e.offset == off) return Status::OK();
    list.push_back({static_cast<uint32_t>(off), kMbFreeListRun, blocks});
    PutMbFreeList(header_.data(), list);
    return Status::OK();
  }
  if (d.index() >= kMbSlotCount) return Status::OK();
  std::string block;
  Status s = ReadBlock(off, kMbBlockSize, &block);
  if (!s.ok()) return s;
  MbSlot slot = GetMbSlot(block.data(), d.index());
  if (GetU8(block.data()) != kMbSubAllocated || !slot.live() || slot.mod != d.mod ||
      slot.length() != d.length)
    return Status::OK();
  // The engine keeps the chunk count and last-chunk bytes of a dead slot.
  slot.start = 0;
  slot.mod = 0;
  PutMbSlot(block.data(), d.index(), slot);
  changed_[off] = block;
  // Taken after the slot was cleared, so the chunks just freed are included.
  const uint16_t amount = static_cast<uint16_t>(kMbChunks - MbLiveChunks(block.data()));
  bool listed = false;
  for (auto& e : list)
    if (e.offset == off && e.kind == kMbFreeSubAllocated) {
      e.amount = amount;
      listed = true;
    }
  if (!listed) list.push_back({static_cast<uint32_t>(off), kMbFreeSubAllocated, amount});
  PutMbFreeList(header_.data(), list);
  return Status::OK();
}

// Graphic and OLE values go to the .MB at any length above 0, even when the leader could hold
// them.
bool FitsInLeader(const Field& field, uint64_t length) {
  if (field.type == FieldType::kGraphic || field.type == FieldType::kOle) return false;
  return length <= field.leader_size();
}

std::string EncodeBlobField(const Field& field, std::string_view start, uint64_t length,
                            const BlobDescriptor& d) {
  std::string out(field.width, '\0');
  if (length == 0) return out;
  const uint32_t leader = field.leader_size();
  // A value kept in the leader is copied from its first byte, as the leader is its only copy.
  const size_t from = d.in_leader() ? 0 : LeaderSourceOffset(field.type, start, length);
  // Limited by the leader, by the value left after `from`, and by the bytes at hand. With a leader
  // of 10, length 100, from 8 and 12 bytes in `start`, 4 are copied and the rest of the leader
  // stays zero.
  const size_t n = static_cast<size_t>(
      std::min<uint64_t>({leader, length - from, start.size() - std::min(start.size(), from)}));
  std::copy_n(start.begin() + std::min(start.size(), from), n, out.begin());
  // The descriptor takes the 10 bytes after the leader, so field.width must cover both.
  PutU32LE(out.data() + leader, d.offset_index);
  PutU32LE(out.data() + leader + 4, d.length);
  PutU16LE(out.data() + leader + 8, d.mod);
  return out;
}

}  // namespace paradox
