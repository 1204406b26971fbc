// The kept last block of a .MB: reads through it always equal the file's
// own bytes, whatever was written, cut or changed through the stored file,
// and a run of reads inside one block reads the file once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "paradox/last_block_file.h"
#include "paradox/memory_file_system.h"

namespace {

// Blocks this small let the random ranges cross borders: 127 bytes from offset 63 end at 189 and
// touch blocks 0, 1 and 2.
constexpr uint32_t kBlock = 64;

// Counts the reads that reach the file.
class CountingFile : public paradox::File {
 public:
  explicit CountingFile(std::unique_ptr<paradox::File> f) : f_(std::move(f)) {}
  paradox::Status Size(uint64_t* size) const override { return f_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    ++reads;
    return f_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
  paradox::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
  paradox::Status Sync() override { return f_->Sync(); }
  mutable int reads = 0;

 private:
  std::unique_ptr<paradox::File> f_;
};

class LastBlockFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(5);
    std::string bytes(kBlock * 5 + kBlock / 2, '\0');  // the last block cut short
    for (char& c : bytes) c = static_cast<char>(rng());
    fs_.SetFile("t", bytes);
    std::unique_ptr<paradox::File> raw;
    ASSERT_TRUE(fs_.Open("t", paradox::OpenMode::kReadWrite, &raw).ok());
    auto counting = std::make_unique<CountingFile>(std::move(raw));
    // Taken before the move, because file_ owns the counting file from the next line on. The
    // pointer is good only while file_ lives.
    counting_ = counting.get();
    file_ = std::make_unique<paradox::LastBlockFile>(std::move(counting), kBlock);
  }
  // What the file itself holds at [offset, offset + n), or nothing past its end.
  bool Expected(uint64_t offset, size_t n, std::string* out) const {
    const std::string all = fs_.GetFile("t");
    // One byte past the end puts the whole range outside, so no short read is expected. With 352
    // bytes, offset 352 with n 0 is still inside, but offset 353 with n 0 is not.
    if (offset + n > all.size()) return false;
    *out = all.substr(offset, n);
    return true;
  }

  paradox::MemoryFileSystem fs_;
  CountingFile* counting_ = nullptr;
  // Declared after fs_, so it is destroyed first, while the file system its file came from still
  // exists.
  std::unique_ptr<paradox::LastBlockFile> file_;
};

TEST_F(LastBlockFileTest, ReadsEqualTheFileThroughWritesCutsAndStoredChanges) {
  std::mt19937 rng(9);
  for (int step = 0; step < 3000; ++step) {
    // Offsets run to 447 while the file starts with 352 bytes, so reads and writes past the end
    // come up too.
    const uint64_t offset = rng() % (kBlock * 7);
    const size_t n = rng() % 3 == 0 ? rng() % (kBlock * 2) : rng() % 16;
    switch (rng() % 8) {
      case 0: {
        const std::string data(n, static_cast<char>(rng()));
        ASSERT_TRUE(file_->WriteAt(offset, data).ok());
        break;
      }
      case 1: {
        const std::string data(n, static_cast<char>(rng()));
        // This write goes to the stored file directly, yet the next read through file_ has to show
        // it.
        ASSERT_TRUE(file_->stored()->WriteAt(offset, data).ok());
        break;
      }
      case 2:
        // Cuts happen about once in 32 steps, as a cut near offset 0 leaves little for later reads
        // to compare.
        if (rng() % 4 == 0) {
          ASSERT_TRUE(file_->Truncate(offset).ok());
        }
        break;
      default: {
        std::string want, got(n, '\0');
        const bool inside = Expected(offset, n, &want);
        const paradox::Status s = file_->ReadAt(offset, n, got.data());
        ASSERT_EQ(s.ok(), inside) << "step " << step << " offset " << offset << " n " << n;
        if (inside) {
          ASSERT_EQ(got, want) << "step " << step << " offset " << offset << " n " << n;
        }
      }
    }
  }
}

TEST_F(LastBlockFileTest, ReadsInsideOneBlockReadTheFileOnce) {
  char out[8];
  // Eight reads of 8 bytes, at 64 to 120, fill block 1 exactly without touching block 2.
  for (uint64_t at = kBlock; at + sizeof out <= 2 * kBlock; at += sizeof out)
    ASSERT_TRUE(file_->ReadAt(at, sizeof out, out).ok());
  EXPECT_EQ(counting_->reads, 1);
  ASSERT_TRUE(file_->WriteAt(kBlock, "new").ok());
  ASSERT_TRUE(file_->ReadAt(kBlock, 3, out).ok());
  EXPECT_EQ(std::string(out, 3), "new");
  // The write and the read after it together cost one more read of the file: the kept bytes were
  // not reused stale, and the write did not read the block itself.
  EXPECT_EQ(counting_->reads, 2);
}

}  // namespace
