// A file system that counts what is read through it: read calls, bytes, and
// reads of one block header (6 bytes). Counters are atomic: a chain walked
// ahead reads on a thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>

#include "tests/support/wrapping_fs.h"

namespace testing_support {

class CountingFileSystem : public WrappingFileSystem {
 public:
  // With `only_ext` (".db"), only files whose name ends so, in any letter case.
  explicit CountingFileSystem(std::string only_ext = "") : only_ext_(std::move(only_ext)) {}

  std::atomic<int> reads = 0;
  std::atomic<uint64_t> bytes = 0;
  std::atomic<int> heads = 0;

 protected:
  std::unique_ptr<paradox::File> Wrap(std::unique_ptr<paradox::File> f, const std::string& path) override {
    if (!only_ext_.empty() && (path.size() < only_ext_.size() ||
                               ::strcasecmp(path.c_str() + path.size() - only_ext_.size(), only_ext_.c_str()) != 0))
      return f;
    return std::make_unique<CountingFile>(std::move(f), this);
  }

 private:
  class CountingFile : public paradox::File {
   public:
    CountingFile(std::unique_ptr<paradox::File> f, CountingFileSystem* counts)
        : f_(std::move(f)), counts_(counts) {}
    paradox::Status Size(uint64_t* size) const override { return f_->Size(size); }
    paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
      ++counts_->reads;
      counts_->bytes += n;
      if (n == 6) ++counts_->heads;
      return f_->ReadAt(offset, n, out);
    }
    paradox::Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
    paradox::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
    paradox::Status Sync() override { return f_->Sync(); }

   private:
    std::unique_ptr<paradox::File> f_;
    CountingFileSystem* counts_;
  };

  std::string only_ext_;
};

}  // namespace testing_support
