#include "paradox/blob_store.h"

#include <algorithm>

#include "paradox/coding.h"
#include "paradox/mb_layout.h"
#include "paradox/write_journal.h"

namespace paradox {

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

Status BlobStore::Append(const std::string& data, BlobDescriptor* d) {
  const uint32_t counter = GetU16LE(header_.data() + kMbCounter);
  if (counter >= 0xFFFF) return Status::NotSupported("BLOB modification counter is exhausted");
  const uint16_t mod = static_cast<uint16_t>(counter + 1);
  const uint64_t off = size_;
  const uint32_t len = static_cast<uint32_t>(data.size());
  std::string block;
  uint8_t index;
  if (len <= kMbSmallLimit) {
    // A fresh sub-allocated block with the value in its top slot.
    block.assign(kMbBlockSize, '\0');
    PutU8(block.data(), kMbSubAllocated);
    PutU16LE(block.data() + 1, 1);
    MbSlot slot;
    slot.start = kMbFirstDataChunk;
    slot.chunks = static_cast<uint8_t>((len + kMbChunkSize - 1) / kMbChunkSize);
    slot.mod = mod;
    slot.last = static_cast<uint8_t>(len - kMbChunkSize * (slot.chunks - 1u));
    index = kMbSlotCount - 1;
    PutMbSlot(block.data(), index, slot);
    std::copy(data.begin(), data.end(), block.begin() + kMbFirstDataChunk * kMbChunkSize);
  } else {
    const uint64_t blocks = (uint64_t{len} + kMbSingleBlobData + kMbBlockSize - 1) / kMbBlockSize;
    if (blocks > 0xFFFF) return Status::NotSupported("BLOB value is too large");
    block.assign(blocks * kMbBlockSize, '\0');
    PutU8(block.data(), kMbSingleBlob);
    PutU16LE(block.data() + 1, static_cast<uint16_t>(blocks));
    PutU32LE(block.data() + 3, len);
    PutU16LE(block.data() + 7, mod);
    std::copy(data.begin(), data.end(), block.begin() + kMbSingleBlobData);
    index = 0xFF;
  }
  if (off + block.size() > 0xFFFFFFFFull)
    return Status::NotSupported("BLOB file would grow past 4 GiB");
  Status s = file_->WriteAt(off, block);
  if (!s.ok()) return s;
  size_ = off + block.size();
  PutU16LE(header_.data() + kMbCounter, mod);
  if (index != 0xFF) {
    // List the new block's free room so the engine can use it.
    auto list = ParseMbFreeList(header_.data());
    MbSlot slot = GetMbSlot(block.data(), index);
    list.push_back({static_cast<uint32_t>(off), kMbFreeSubAllocated,
                    static_cast<uint16_t>(kMbChunks - slot.chunks)});
    PutMbFreeList(header_.data(), list);  // not listed when full: leaked room only
  }
  d->offset_index = static_cast<uint32_t>(off) | index;
  d->length = len;
  d->mod = mod;
  return Status::OK();
}

Status BlobStore::WriteHeader() { return file_->WriteAt(0, header_); }

Status BlobStore::Flush() {
  Status s = WriteHeader();
  if (s.ok()) s = file_->Sync();
  return s;
}

Status BlobStore::ReadBlock(uint64_t off, size_t n, std::string* out) {
  auto it = changed_.find(off);
  if (it != changed_.end() && it->second.size() >= n) {
    *out = it->second.substr(0, n);
    return Status::OK();
  }
  out->assign(n, '\0');
  return file_->ReadAt(off, n, out->data());
}

Status BlobStore::CommitFrees(FileSystem* fs, const std::string& db_path, const std::string& mb_path) {
  WriteBatch batch(fs, db_path);
  for (const auto& [off, bytes] : changed_) batch.Write(file_, mb_path, off, bytes);
  batch.Write(file_, mb_path, 0, header_);
  Status s = batch.Commit();
  changed_.clear();
  return s;
}

Status BlobStore::Free(const BlobDescriptor& d) {
  if (d.in_leader()) return Status::OK();
  const uint64_t off = d.block_offset();
  if (off == 0 || off % kMbBlockSize != 0 || off + kMbBlockSize > size_) return Status::OK();
  auto list = ParseMbFreeList(header_.data());
  if (d.index() == 0xFF) {
    std::string hb;
    Status s = ReadBlock(off, kMbSingleBlobData, &hb);
    if (!s.ok()) return s;
    char* head = hb.data();
    if (GetU8(head) != kMbSingleBlob || GetU32LE(head + 3) != d.length ||
        GetU16LE(head + 7) != d.mod)
      return Status::OK();
    const uint16_t blocks = GetU16LE(head + 1);
    PutU8(head, kMbFreeRun);
    PutU16LE(head + 7, 0);
    changed_[off] = hb;
    for (const auto& e : list)
      if (e.offset == off) return Status::OK();  // never list twice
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
  const uint16_t amount = static_cast<uint16_t>(kMbChunks - MbLiveChunks(block.data()));
  for (auto& e : list)
    if (e.offset == off && e.kind == kMbFreeSubAllocated) e.amount = amount;
  PutMbFreeList(header_.data(), list);
  return Status::OK();
}

bool FitsInLeader(const Field& field, const std::string& data) {
  if (field.type == FieldType::kGraphic || field.type == FieldType::kOle) return false;
  return data.size() <= field.leader_size();
}

std::string EncodeBlobField(const Field& field, const std::string& data, const BlobDescriptor& d) {
  std::string out(field.width, '\0');
  if (data.empty()) return out;
  const uint32_t leader = field.leader_size();
  size_t from = 0;
  if ((field.type == FieldType::kGraphic || field.type == FieldType::kOle) && !d.in_leader() &&
      data.size() >= 8)
    from = 8;
  size_t n = std::min<size_t>(leader, data.size() - from);
  std::copy(data.begin() + from, data.begin() + from + n, out.begin());
  PutU32LE(out.data() + leader, d.offset_index);
  PutU32LE(out.data() + leader + 4, d.length);
  PutU16LE(out.data() + leader + 8, d.mod);
  return out;
}

}  // namespace paradox
