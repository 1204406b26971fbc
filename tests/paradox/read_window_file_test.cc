// The read window of a .MB or .DB: reads through it always equal the file's
// own bytes, whatever was written, cut or changed through the stored file; a
// run of reads inside one block reads the file once, and a scan, forwards or
// back and forth, or in two places by turns, reads each stretch once.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "paradox/read_window_file.h"
#include "paradox/memory_file_system.h"

namespace {

constexpr uint32_t kBlock = 4096;  // a page: reads in other pages are told apart
constexpr uint32_t kMaxWindow = 4 * kBlock;

// Counts the reads that reach the file.
class CountingFile : public paradox::File {
 public:
  explicit CountingFile(std::unique_ptr<paradox::File> f) : f_(std::move(f)) {}
  paradox::Status Size(uint64_t* size) const override { return f_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    ++reads;
    bytes += n;
    return f_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
  paradox::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
  paradox::Status Sync() override { return f_->Sync(); }
  mutable int reads = 0;
  mutable uint64_t bytes = 0;

 private:
  std::unique_ptr<paradox::File> f_;
};

class ReadWindowFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(5);
    std::string bytes(kBlock * 13 + kBlock / 2, '\0');  // the last block cut short
    for (char& c : bytes) c = static_cast<char>(rng());
    fs_.SetFile("t", bytes);
    std::unique_ptr<paradox::File> raw;
    ASSERT_TRUE(fs_.Open("t", paradox::OpenMode::kReadWrite, &raw).ok());
    auto counting = std::make_unique<CountingFile>(std::move(raw));
    counting_ = counting.get();
    file_ = std::make_unique<paradox::ReadWindowFile>(std::move(counting), kBlock, kMaxWindow);
  }
  // What the file itself holds at [offset, offset + n), or nothing past its end.
  bool Expected(uint64_t offset, size_t n, std::string* out) const {
    const std::string all = fs_.GetFile("t");
    if (offset + n > all.size()) return false;
    *out = all.substr(offset, n);
    return true;
  }

  paradox::MemoryFileSystem fs_;
  CountingFile* counting_ = nullptr;
  std::unique_ptr<paradox::ReadWindowFile> file_;
};

TEST_F(ReadWindowFileTest, ReadsEqualTheFileThroughWritesCutsAndStoredChanges) {
  std::mt19937 rng(9);
  uint64_t offset = 0;
  for (int step = 0; step < 5000; ++step) {
    // Mostly forward runs, so that windows grow; sometimes a jump anywhere.
    offset = rng() % 4 == 0 ? rng() % (kBlock * 16) : offset + rng() % (kBlock / 2);
    const size_t n = rng() % 3 == 0 ? rng() % (kMaxWindow + 2 * kBlock) : rng() % 16;
    switch (rng() % 8) {
      case 0: {
        const std::string data(n, static_cast<char>(rng()));
        ASSERT_TRUE(file_->WriteAt(offset, data).ok());
        break;
      }
      case 1: {
        const std::string data(n, static_cast<char>(rng()));
        ASSERT_TRUE(file_->stored()->WriteAt(offset, data).ok());
        break;
      }
      case 2:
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

TEST_F(ReadWindowFileTest, ReadsInsideOneBlockReadTheFileOnce) {
  char out[8];
  for (uint64_t at = kBlock; at + sizeof out <= 2 * kBlock; at += sizeof out)
    ASSERT_TRUE(file_->ReadAt(at, sizeof out, out).ok());
  EXPECT_EQ(counting_->reads, 1);
  ASSERT_TRUE(file_->WriteAt(kBlock, "new").ok());
  ASSERT_TRUE(file_->ReadAt(kBlock, 3, out).ok());
  EXPECT_EQ(std::string(out, 3), "new");
  EXPECT_EQ(counting_->reads, 2);
}

TEST_F(ReadWindowFileTest, AScanReadsEachStretchOnce) {
  const std::string all = fs_.GetFile("t");
  std::string got(all.size(), '\0');
  for (size_t at = 0; at < all.size(); at += 16) {
    const size_t n = std::min<size_t>(16, all.size() - at);
    ASSERT_TRUE(file_->ReadAt(at, n, got.data() + at).ok()) << at;
  }
  EXPECT_EQ(got, all);
  // The first block alone, then stretches of four blocks to the end (13.5
  // blocks).
  EXPECT_EQ(counting_->reads, 5);

  // A jump back reads its block alone; the next read close by, the stretch
  // of blocks 0-3, which then answers reads in any order.
  counting_->reads = 0;
  char out[4];
  for (uint64_t block : {0, 2, 1, 3, 0, 2}) ASSERT_TRUE(file_->ReadAt(block * kBlock + 5, 4, out).ok());
  EXPECT_EQ(counting_->reads, 2);
}

// Two places read by turns, as a .MB scan reads values put in the free space
// of earlier blocks between those in the last ones: each block is read once,
// not once per turn; then both places are held at once.
TEST_F(ReadWindowFileTest, TwoPlacesReadByTurnsReadEachBlockOnce) {
  char out[16];
  for (uint64_t at = 0; at < 5 * kBlock; at += sizeof out) {
    ASSERT_TRUE(file_->ReadAt(at, sizeof out, out).ok()) << at;
    ASSERT_TRUE(file_->ReadAt(7 * kBlock + at, sizeof out, out).ok()) << at;
  }
  EXPECT_EQ(counting_->bytes, 10u * kBlock);
  const int reads = counting_->reads;
  for (uint64_t at : {4 * kBlock + 32, 11 * kBlock + 32, 4 * kBlock, 11 * kBlock + 64})
    ASSERT_TRUE(file_->ReadAt(at, sizeof out, out).ok());
  EXPECT_EQ(counting_->reads, reads);
}

// As the .DB has it: lone reads read just their bytes, even two in one page
// (a block's header, then a record); a read in a page close by starts a scan.
TEST_F(ReadWindowFileTest, WithoutBlocksALoneReadReadsOnlyItsBytes) {
  std::unique_ptr<paradox::File> raw;
  ASSERT_TRUE(fs_.Open("t", paradox::OpenMode::kRead, &raw).ok());
  auto counting = std::make_unique<CountingFile>(std::move(raw));
  CountingFile* c = counting.get();
  paradox::ReadWindowFile file(std::move(counting), 0, kMaxWindow);
  std::string out(100, '\0');
  ASSERT_TRUE(file.ReadAt(2 * kBlock, 6, out.data()).ok());
  ASSERT_TRUE(file.ReadAt(2 * kBlock + 6, 100, out.data()).ok());
  ASSERT_TRUE(file.ReadAt(9 * kBlock, 6, out.data()).ok());
  EXPECT_EQ(c->reads, 3);
  EXPECT_EQ(c->bytes, 112u);
  ASSERT_TRUE(file.ReadAt(10 * kBlock, 6, out.data()).ok());
  for (uint64_t at = 8 * kBlock; at < 12 * kBlock; at += 100) ASSERT_TRUE(file.ReadAt(at, 6, out.data()).ok());
  EXPECT_EQ(c->reads, 4);
  std::string want;
  ASSERT_TRUE(Expected(11 * kBlock + 50, 100, &want));
  ASSERT_TRUE(file.ReadAt(11 * kBlock + 50, 100, out.data()).ok());
  EXPECT_EQ(out, want);
}

}  // namespace
