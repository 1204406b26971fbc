// Byte layout of the .MB file's header block and sub-allocated blocks, for
// the writer and the checker (BlobFile reads values without them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paradox {

constexpr uint32_t kMbCounter = 0x03;        // u16 modification counter
constexpr uint32_t kMbFreeList = 0x38;       // 6-byte entries, ended by a zero entry
constexpr uint32_t kMbFreeListCapacity = 673;
constexpr uint32_t kMbChunkSize = 16;
constexpr uint32_t kMbChunks = 235;          // data chunks of a sub-allocated block
constexpr uint32_t kMbFirstDataChunk = 0x15; // data area starts at 0x150
constexpr uint32_t kMbSmallLimit = 2048;     // larger values get a block run of their own

// Kinds of free-list entries.
constexpr uint8_t kMbFreeSubAllocated = 2;  // amount = free chunks
constexpr uint8_t kMbFreeListRun = 3;          // amount = 4 KiB blocks

struct MbFreeEntry {
  uint32_t offset = 0;  // block offset (multiple of 4096)
  uint8_t kind = 0;
  uint16_t amount = 0;
};

// The 4 KiB header block of an empty .MB.
std::string EmptyMbHeader();

std::vector<MbFreeEntry> ParseMbFreeList(const char* header);
// False (and nothing written) when the list would not fit the header.
bool PutMbFreeList(char* header, const std::vector<MbFreeEntry>& entries);

struct MbSlot {
  uint8_t start = 0;   // data offset / 16 from the block start; 0 = free
  uint8_t chunks = 0;
  uint16_t mod = 0;
  uint8_t last = 0;    // bytes used in the last chunk
  bool live() const { return start != 0; }
  uint32_t length() const { return chunks == 0 ? 0 : (chunks - 1u) * kMbChunkSize + last; }
};

MbSlot GetMbSlot(const char* block, uint32_t index);
void PutMbSlot(char* block, uint32_t index, const MbSlot& slot);
// Chunks taken by live slots of a sub-allocated block.
uint32_t MbLiveChunks(const char* block);

}  // namespace paradox
