#include "paradox/mb_layout.h"

#include <algorithm>

#include "paradox/blob_file.h"
#include "paradox/coding.h"

namespace paradox {

std::string EmptyMbHeader() {
  std::string h(kMbBlockSize, '\0');
  char* p = h.data();
  PutU8(p, kMbHeaderBlock);
  PutU16LE(p + 0x01, 1);
  PutU16LE(p + kMbCounter, 1);
  const char magic[] = {'\x82', '\x73', '\x02', '\x00'};
  for (int i = 0; i < 4; ++i) p[0x05 + i] = magic[i];
  PutU16LE(p + 0x09, 0x0029);
  PutU16LE(p + 0x0B, 0x1000);
  PutU16LE(p + 0x0D, 0x1000);
  PutU8(p + 0x10, kMbChunkSize);
  PutU16LE(p + 0x11, kMbSlotCount);
  PutU16LE(p + 0x13, kMbSmallLimit);
  PutU16LE(p + 0x29, kMbFreeListCapacity);
  return h;
}

std::vector<MbFreeEntry> ParseMbFreeList(const char* header) {
  std::vector<MbFreeEntry> out;
  for (uint32_t i = 0; i < kMbFreeListCapacity; ++i) {
    const char* e = header + kMbFreeList + 6 * i;
    uint32_t ok_ = GetU32LE(e);
    uint16_t amount = GetU16LE(e + 4);
    if (ok_ == 0 && amount == 0) break;
    out.push_back({ok_ & 0xFFFFFF00u, static_cast<uint8_t>(ok_ & 0xFF), amount});
  }
  return out;
}

bool PutMbFreeList(char* header, const std::vector<MbFreeEntry>& entries) {
  if (entries.size() >= kMbFreeListCapacity) return false;
  const uint32_t old = static_cast<uint32_t>(ParseMbFreeList(header).size());
  for (size_t i = 0; i < entries.size(); ++i) {
    char* e = header + kMbFreeList + 6 * i;
    PutU32LE(e, entries[i].offset | entries[i].kind);
    PutU16LE(e + 4, entries[i].amount);
  }
  // The end mark goes after the last entry even when the list grew past its
  // old end: bytes there (stale entries of a longer list) would join it.
  const size_t last = std::max<size_t>(old, entries.size());
  for (size_t i = entries.size(); i <= last && i < kMbFreeListCapacity; ++i) {
    char* e = header + kMbFreeList + 6 * i;
    PutU32LE(e, 0);
    PutU16LE(e + 4, 0);
  }
  return true;
}

MbSlot GetMbSlot(const char* block, uint32_t index) {
  const char* s = block + kMbSlotTable + 5 * index;
  MbSlot slot;
  slot.start = GetU8(s);
  slot.chunks = GetU8(s + 1);
  slot.mod = GetU16LE(s + 2);
  slot.last = GetU8(s + 4);
  return slot;
}

void PutMbSlot(char* block, uint32_t index, const MbSlot& slot) {
  char* s = block + kMbSlotTable + 5 * index;
  PutU8(s, slot.start);
  PutU8(s + 1, slot.chunks);
  PutU16LE(s + 2, slot.mod);
  PutU8(s + 4, slot.last);
}

uint32_t MbLiveChunks(const char* block) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kMbSlotCount; ++i) {
    MbSlot s = GetMbSlot(block, i);
    if (s.live()) n += s.chunks;
  }
  return n;
}

}  // namespace paradox
