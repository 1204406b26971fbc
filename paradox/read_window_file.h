// A file read through a window kept in memory, for scans: the values packed
// into the blocks of a .MB (read in record order, which is close to but not
// quite file order) and the blocks of a .DB. A read close to the previous
// one but in another page is taken as part of a scan and fills the window
// with the whole stretch of `max_window` bytes around it, so a scan costs
// one system call per stretch. A lone read fills the window with its block
// (`block_size`), or with 0 goes to the file as it is, so opening a table or
// reading one record reads no more than it needs. Two windows are kept, the
// one read from less recently making room for the next: a scan that reads in
// two places by turns (values put in the free space of earlier .MB blocks
// while others fill the last ones) reads each stretch once. Writes,
// truncation and any use of the stored file go through it and drop the
// windows; nothing else changes the file while a table has it open (readers
// hold the data lock).
// Not for use from two threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "paradox/file.h"

namespace paradox {

class ReadWindowFile : public File {
 public:
  ReadWindowFile(std::unique_ptr<File> file, uint32_t block_size, uint32_t max_window);

  Status Size(uint64_t* size) const override { return file_->Size(size); }
  // A read inside the window comes from it. A read past the file's end or
  // longer than `max_window` goes to the file as it is.
  Status ReadAt(uint64_t offset, size_t n, char* out) const override;
  // Pieces far apart (block headers) gain nothing from filling the window;
  // those it holds already (a scan checking the header of the block it reads
  // next) come from it.
  Status ReadStrided(uint64_t offset, uint64_t stride, size_t count, size_t n,
                     char* out) const override;
  Status WriteAt(uint64_t offset, std::string_view data) override;
  Status Truncate(uint64_t size) override;
  Status Sync() override { return file_->Sync(); }
  File* stored() override;
  bool StoresAsWritten() const override { return file_->StoresAsWritten(); }
  void WidenToStored(uint64_t size, uint64_t* from, uint64_t* to) const override {
    file_->WidenToStored(size, from, to);
  }

  // Forgets the window, for a file changed by other means (a rollback
  // through another handle).
  void Drop() const {
    for (Window& w : kept_) w.length = 0;
    file_size_ = kUnknown;
  }

 private:
  static constexpr uint64_t kPage = 4096;
  static constexpr uint64_t kUnknown = ~uint64_t{0};

  struct Window {
    uint64_t at = 0;
    size_t length = 0;  // 0: nothing kept
    std::string bytes;
    bool Holds(uint64_t offset, size_t n) const {
      return offset >= at && n <= length && offset - at <= length - n;
    }
  };

  // The window that holds [offset, offset + n), or nullptr.
  const Window* Holding(uint64_t offset, size_t n) const {
    for (int i = 0; i < 2; ++i) {
      if (kept_[i].Holds(offset, n)) {
        recent_ = i;
        return &kept_[i];
      }
    }
    return nullptr;
  }
  bool ContinuesScan(uint64_t offset) const;
  Status ReadFile(uint64_t offset, size_t n, char* out) const;

  std::unique_ptr<File> file_;
  uint32_t block_size_;
  uint32_t max_window_;
  mutable Window kept_[2];
  mutable int recent_ = 0;  // the window last read from or filled
  mutable uint64_t file_size_ = kUnknown;  // learnt when first needed, forgotten on writes
  mutable uint64_t last_from_ = 0, last_to_ = 0;  // the last range read from the file
};

}  // namespace paradox
