// A protected table's .DB or .MB seen in plain. Reads unscramble the chunks
// they touch; writes rewrite whole chunks (read, unscramble, change,
// scramble), so the file on disk never holds plain data. Every reader,
// writer and check works through it unchanged.
#pragma once

#include <cstdint>
#include <memory>

#include "paradox/file.h"
#include "paradox/protection.h"

namespace paradox {

struct TableHeader;

class ProtectedFile : public File {
 public:
  // The .DB: the header (header_size bytes) stays plain; data blocks follow.
  static std::unique_ptr<File> ForDb(std::unique_ptr<File> stored, const TableHeader& header);
  // The .MB: scrambled from its first byte.
  static std::unique_ptr<File> ForMb(std::unique_ptr<File> stored, uint32_t check_value);

  Status Size(uint64_t* size) const override { return stored_->Size(size); }
  // A final chunk cut short on disk reads as if padded with zero bytes.
  Status ReadAt(uint64_t offset, size_t n, char* out) const override;
  // Writing past the end fills the gap with scrambled zeros.
  Status WriteAt(uint64_t offset, std::string_view data) override;
  // A size inside a chunk keeps that chunk whole, its plain tail zeroed.
  Status Truncate(uint64_t size) override;
  Status Sync() override { return stored_->Sync(); }
  File* stored() override { return stored_.get(); }
  bool StoresAsWritten() const override { return false; }
  void WidenToStored(uint64_t size, uint64_t* from, uint64_t* to) const override;

 private:
  ProtectedFile(std::unique_ptr<File> stored, uint32_t check_value, uint64_t origin,
                uint32_t chunks_per_block);
  ChunkKey KeyOf(uint64_t chunk_start) const;
  void Unscramble(uint64_t chunk_start, const char* in, char* out) const;
  void Scramble(uint64_t chunk_start, const char* in, char* out) const;
  uint64_t AlignDown(uint64_t offset) const;
  uint64_t AlignUp(uint64_t offset) const;
  // ReadAt chunk by chunk: partial chunks at the ends through a buffer, the
  // whole ones straight into `out`; also when a final chunk is cut short.
  Status ReadPiecewise(uint64_t offset, size_t n, char* out) const;
  // The stored chunk at `at`, a final one cut short padded with zeros; the
  // file's own error when it ends before `want_end`.
  Status ReadStoredChunk(uint64_t at, uint64_t want_end, char* chunk) const;
  // Plain bytes of the whole chunks [lo, hi); chunks at or past `size` are zeros.
  Status ReadPlain(uint64_t lo, uint64_t hi, uint64_t size, char* out) const;
  // Scrambles whole chunks of plain bytes and writes them at `lo`.
  Status WritePlain(uint64_t lo, std::string& plain);

  std::unique_ptr<File> stored_;
  uint32_t check_value_;
  uint64_t origin_;            // first scrambled byte
  uint32_t chunks_per_block_;  // .DB: chunks of a data block; .MB: 0
};

}  // namespace paradox
