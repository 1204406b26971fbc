// A file that keeps the last block it read in memory, for readers that come
// back to the same block many times in a row (a scan of values packed into
// the blocks of a .MB). Writes, truncation and any use of the stored file
// go through it and drop the kept block; nothing else changes the file
// while a table has it open (readers hold the data lock). Not for use from
// two threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "paradox/file.h"

namespace paradox {

class LastBlockFile : public File {
 public:
  LastBlockFile(std::unique_ptr<File> file, uint32_t block_size);

  Status Size(uint64_t* size) const override { return file_->Size(size); }
  // A read inside one block comes from the kept block (read whole first);
  // one across blocks, or in a last block cut short, goes to the file.
  Status ReadAt(uint64_t offset, size_t n, char* out) const override;
  Status WriteAt(uint64_t offset, std::string_view data) override;
  Status Truncate(uint64_t size) override;
  Status Sync() override { return file_->Sync(); }
  File* stored() override;
  void WidenToStored(uint64_t size, uint64_t* from, uint64_t* to) const override {
    file_->WidenToStored(size, from, to);
  }

 private:
  void Drop() const { kept_at_ = kNone; }

  static constexpr uint64_t kNone = ~uint64_t{0};
  std::unique_ptr<File> file_;
  uint32_t block_size_;
  mutable uint64_t kept_at_ = kNone;
  mutable std::string kept_;
};

}  // namespace paradox
