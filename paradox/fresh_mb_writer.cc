#include "paradox/fresh_mb_writer.h"

#include <algorithm>

#include "paradox/coding.h"
#include "paradox/mb_layout.h"

namespace paradox {

Status FreshMbWriter::FlushSmallBlock() {
  if (small_at_ == 0) return Status::OK();
  Status s = Write(small_at_, small_);
  small_at_ = 0;
  return s;
}

Status FreshMbWriter::Add(uint32_t length, uint16_t mod,
                          const std::function<Status(const ValueSink&)>& produce,
                          uint32_t* offset_index) {
  if (length == 0) return Status::InvalidArgument("An empty value has no place in a .MB");
  // Laying out needs the lengths alone.
  const bool writing = file_ != nullptr;
  if (length <= kMbSmallLimit) {
    const uint32_t chunks = (length + kMbChunkSize - 1) / kMbChunkSize;
    std::string data;
    Status s;
    if (writing) {
      data.reserve(length);
      s = produce([&data](std::string_view piece) {
        data.append(piece);
        return Status::OK();
      });
      if (!s.ok()) return s;
      if (data.size() != length) return Status::Corruption("The value is not as long as its descriptor says");
    }
    // Slots are taken from the last down, data from the first chunk up, as
    // the engine's own writer does.
    if (small_at_ != 0 && (next_slot_ < 0 || next_chunk_ + chunks > kMbBlockSize / kMbChunkSize)) {
      s = FlushSmallBlock();
      if (!s.ok()) return s;
    }
    if (small_at_ == 0) {
      if (end_ + kMbBlockSize > 0xFFFFFFFFull) return Status::NotSupported("BLOB file would grow past 4 GiB");
      small_.assign(kMbBlockSize, '\0');
      PutU8(small_.data(), kMbSubAllocated);
      PutU16LE(small_.data() + 1, 1);
      small_at_ = end_;
      end_ += kMbBlockSize;
      next_chunk_ = kMbFirstDataChunk;
      next_slot_ = kMbSlotCount - 1;
    }
    MbSlot slot;
    slot.start = static_cast<uint8_t>(next_chunk_);
    slot.chunks = static_cast<uint8_t>(chunks);
    slot.mod = mod;
    slot.last = static_cast<uint8_t>(length - kMbChunkSize * (chunks - 1));
    PutMbSlot(small_.data(), static_cast<uint32_t>(next_slot_), slot);
    std::copy(data.begin(), data.end(), small_.begin() + next_chunk_ * kMbChunkSize);
    *offset_index = static_cast<uint32_t>(small_at_) | static_cast<uint32_t>(next_slot_);
    next_chunk_ += chunks;
    --next_slot_;
    return Status::OK();
  }

  const uint64_t blocks = (uint64_t{length} + kMbSingleBlobData + kMbBlockSize - 1) / kMbBlockSize;
  if (blocks > 0xFFFF || end_ + blocks * kMbBlockSize > 0xFFFFFFFFull)
    return Status::NotSupported("BLOB value is too large");
  const uint64_t at = end_;
  end_ += blocks * kMbBlockSize;
  std::string head(kMbSingleBlobData, '\0');
  PutU8(head.data(), kMbFreeRun);  // until the whole value is written
  PutU16LE(head.data() + 1, static_cast<uint16_t>(blocks));
  if (!writing) {
    *offset_index = static_cast<uint32_t>(at) | 0xFF;
    return Status::OK();
  }
  Status s = Write(at, head);
  uint64_t written = 0;
  if (s.ok()) {
    s = produce([&](std::string_view piece) {
      if (written + piece.size() > length) return Status::Corruption("The value is longer than its descriptor says");
      Status w = Write(at + kMbSingleBlobData + written, piece);
      written += piece.size();
      return w;
    });
  }
  if (s.ok() && written != length) s = Status::Corruption("The value is shorter than its descriptor says");
  // The run's blocks are whole, so a reader of the file finds none cut.
  const uint64_t tail = at + kMbSingleBlobData + written;
  const Status w = Write(tail, std::string(static_cast<size_t>(end_ - tail), '\0'));
  if (s.ok()) s = w;
  if (!s.ok()) return s;
  PutU8(head.data(), kMbSingleBlob);
  PutU32LE(head.data() + 3, length);
  PutU16LE(head.data() + 7, mod);
  s = Write(at, head);
  if (s.ok()) *offset_index = static_cast<uint32_t>(at) | 0xFF;
  return s;
}

Status FreshMbWriter::Finish(uint16_t counter) {
  Status s = FlushSmallBlock();
  if (!s.ok()) return s;
  std::string header = EmptyMbHeader();
  PutU16LE(header.data() + kMbCounter, counter);
  return Write(0, header);
}

}  // namespace paradox
