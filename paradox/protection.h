// The keyed scramble of password-protected tables, and the check value a
// password leaves in the header.
//
// Data is scrambled in 256-byte chunks. A .DB data block is scrambled whole
// (its 6-byte block header too), chunk by chunk, keyed by the block number
// and the chunk's place in the block; the .DB header stays plain. The .MB is
// scrambled whole, every chunk with the same key. Only the low 16 bits of
// the check value key the scramble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace paradox {

constexpr size_t kScrambleChunk = 256;

struct ChunkKey {
  uint8_t a = 0, b = 0, c = 0, d = 0;
};

// Chunk `chunk` (from 0 inside the block) of .DB data block `block` (from 1).
ChunkKey DbChunkKey(uint32_t check_value, uint32_t block, uint32_t chunk);
// Every chunk of the .MB.
ChunkKey MbChunkKey(uint32_t check_value);

// One 256-byte chunk; `out` may be the input itself.
void ScrambleChunk(const ChunkKey& key, const char* plain, char* out);
void UnscrambleChunk(const ChunkKey& key, const char* scrambled, char* out);

// The chunk loops use 512-bit byte permutes where the CPU has them; this
// makes them use plain byte moves (both give the same bytes).
void UsePortableChunkLoops(bool portable);

// The header's check value for a password (its bytes in the table's code
// page; case matters). 0 for an empty password, which means "not protected".
uint32_t PasswordCheckValue(std::string_view password);

}  // namespace paradox
