// The scramble of protected tables: password check values, the chunk
// scramble, and the file layer that shows a scrambled file in plain.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "paradox/header.h"
#include "paradox/memory_file_system.h"
#include "paradox/protected_file.h"
#include "paradox/protection.h"

namespace {

using paradox::ChunkKey;

// Where two byte strings first differ, for short failure messages.
size_t FirstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // Equal strings give npos. When one string is a prefix of the other, the loop stops at the
  // shorter length, so "ab" against "abc" gives 2.
  return i == a.size() && i == b.size() ? std::string::npos : i;
}
using paradox::kScrambleChunk;

TEST(PasswordCheckValue, MatchesKnownTables) {
  struct Case {
    std::string password;
    uint32_t value;
  } cases[] = {
      {"123", 0x0A25E09Au},       // the three protected samples
      {"password", 0x73BC0DF9u},
      {"", 0u},                   // not protected
  };
  for (const Case& c : cases) EXPECT_EQ(paradox::PasswordCheckValue(c.password), c.value) << c.password;
  // Case matters; long passwords fill the buffer without running past it.
  EXPECT_NE(paradox::PasswordCheckValue("Password"), paradox::PasswordCheckValue("password"));
  const std::string long_one(300, 'x');
  // The same input must give the same value twice, which a result depending on leftover buffer
  // bytes could break. The next check wants the upper 16 bits in use as well.
  EXPECT_EQ(paradox::PasswordCheckValue(long_one), paradox::PasswordCheckValue(long_one));
  EXPECT_NE(paradox::PasswordCheckValue(long_one) >> 16, 0u);
}

TEST(ChunkScramble, UnscrambleUndoesScrambleForEveryKeyPart) {
  std::mt19937 rng(7);
  std::string plain(kScrambleChunk, '\0');
  for (char& c : plain) c = static_cast<char>(rng());
  // Steps of 51 give 0, 51, 102, 153, 204 and 255, so both ends of a byte are tried in each of the
  // four key positions while the other three stay fixed.
  for (unsigned v = 0; v < 256; v += 51) {
    for (const ChunkKey key : {ChunkKey{uint8_t(v), 1, 2, 3}, ChunkKey{1, uint8_t(v), 2, 3},
                               ChunkKey{1, 2, uint8_t(v), 3}, ChunkKey{1, 2, 3, uint8_t(v)}}) {
      std::string scrambled(kScrambleChunk, '\0'), back(kScrambleChunk, '\0');
      paradox::ScrambleChunk(key, plain.data(), scrambled.data());
      paradox::UnscrambleChunk(key, scrambled.data(), back.data());
      EXPECT_EQ(back, plain);
      EXPECT_NE(scrambled, plain);
    }
  }
  // Zeros do not stay zeros, and each key part changes the result.
  const std::string zeros(kScrambleChunk, '\0');
  std::string a(kScrambleChunk, '\0'), b(kScrambleChunk, '\0');
  // The two keys differ only in d, so a and b can differ only through that part.
  paradox::ScrambleChunk({1, 2, 3, 4}, zeros.data(), a.data());
  paradox::ScrambleChunk({1, 2, 3, 5}, zeros.data(), b.data());
  EXPECT_NE(a, zeros);
  EXPECT_NE(a, b);
}

// The chunk loops come in a portable and a wide form; they must agree on
// every turn d and on the other key parts, scrambling and unscrambling, in
// place too.
TEST(ChunkScramble, PortableAndWideLoopsGiveTheSameBytes) {
  std::mt19937 rng(3);
  std::string chunk(kScrambleChunk, '\0');
  for (char& c : chunk) c = static_cast<char>(rng());
  // Scrambles or unscrambles the random chunk with the chosen loops, once into a separate buffer
  // and once over its own input, and expects both to agree. The in-place pass works on a copy
  // because chunk must stay unchanged for the later calls.
  auto run = [&](bool portable, const ChunkKey& key, bool scramble) {
    paradox::UsePortableChunkLoops(portable);
    std::string out(kScrambleChunk, '\0'), in_place = chunk;
    if (scramble) {
      paradox::ScrambleChunk(key, chunk.data(), out.data());
      paradox::ScrambleChunk(key, in_place.data(), in_place.data());
    } else {
      paradox::UnscrambleChunk(key, chunk.data(), out.data());
      paradox::UnscrambleChunk(key, in_place.data(), in_place.data());
    }
    EXPECT_EQ(in_place, out);
    return out;
  };
  for (unsigned d = 0; d < 256; ++d) {
    // The casts keep the low byte, so the other parts vary along with d: d = 0 gives {0, 255, 1,
    // 0} and d = 255 gives {249, 0, 244, 255}.
    const ChunkKey key{static_cast<uint8_t>(d * 7), static_cast<uint8_t>(255 - d),
                       static_cast<uint8_t>(d * 13 + 1), static_cast<uint8_t>(d)};
    for (bool scramble : {false, true}) {
      const std::string wide = run(false, key, scramble), portable = run(true, key, scramble);
      EXPECT_EQ(FirstDifference(wide, portable), std::string::npos) << "d " << d << " scramble " << scramble;
    }
  }
  // The choice of loops outlives each call to run, and the last one chose the portable form.
  // Switching back keeps that from carrying over into later tests.
  paradox::UsePortableChunkLoops(false);
}

TEST(ChunkKeys, DbKeysFollowBlockAndChunkMbKeysAreFixed) {
  const uint32_t k = 0x0A25E09Au;
  // Block 0x102 has two significant bytes, which shows that only the low one reaches d. From k, a
  // takes the lowest byte (0x9A) and b the next one up (0xE0).
  const ChunkKey db = paradox::DbChunkKey(k, 0x102, 5);
  EXPECT_EQ(db.a, 0x9A);
  EXPECT_EQ(db.b, 0xE0);
  EXPECT_EQ(db.c, 5);
  EXPECT_EQ(db.d, 0x02);  // low byte of the block number
  // No block or chunk number goes in. For this k, c and d come out one above a and b.
  const ChunkKey mb = paradox::MbChunkKey(k);
  EXPECT_EQ(mb.a, 0x9A);
  EXPECT_EQ(mb.b, 0xE0);
  EXPECT_EQ(mb.c, 0x9B);
  EXPECT_EQ(mb.d, 0xE1);
}

// A .DB-shaped file: a 512-byte plain header, then 1 KiB blocks.
class ProtectedFileTest : public testing::TestWithParam<bool /* .MB */> {
 protected:
  static constexpr uint32_t kCheck = 0x73BC0DF9u;
  // Starts each test with an empty file wrapped in the layout under test. The wrapper takes over
  // the raw handle, while fs_ still gives access to the bytes beneath it. origin_ is where
  // scrambling starts, and the tests add it to their offsets so that one body serves both layouts.
  void SetUp() override {
    std::unique_ptr<paradox::File> raw;
    ASSERT_TRUE(fs_.Open("t", paradox::OpenMode::kCreate, &raw).ok());
    if (GetParam()) {
      file_ = paradox::ProtectedFile::ForMb(std::move(raw), kCheck);
      origin_ = 0;
    } else {
      paradox::TableHeader h;
      h.header_size = 512;
      h.block_size_code = 1;
      h.file_type = 2;
      h.has_extension = true;
      // The .DB form takes its check value from the header, where the .MB form gets it as an
      // argument.
      h.encryption2 = kCheck;
      file_ = paradox::ProtectedFile::ForDb(std::move(raw), h);
      origin_ = 512;
    }
  }
  std::string Stored() const { return fs_.GetFile("t"); }

  paradox::MemoryFileSystem fs_;
  std::unique_ptr<paradox::File> file_;
  uint64_t origin_ = 0;
};

// Runs random writes, truncations and reads against a plain string model, then looks at the stored
// bytes directly. About seven steps in ten write, one truncates and two read.
TEST_P(ProtectedFileTest, ReadsBackEveryWriteAndStoresNoPlainByte) {
  std::mt19937 rng(11);
  std::string model;
  const std::string marker = "PLAIN-TEXT-MARKER";
  for (int step = 0; step < 400; ++step) {
    const int op = static_cast<int>(rng() % 10);
    if (op < 7) {
      const uint64_t at = rng() % 5000;
      std::string data(1 + rng() % 700, '\0');
      // The marker is laid out by absolute offset, so overlapping writes agree on every byte:
      // offset 20 always gets marker[3], 'I'. Neighbouring writes therefore join into unbroken
      // marker text, which the search at the end would find if it were stored plain.
      for (size_t i = 0; i < data.size(); ++i) data[i] = marker[(at + i) % marker.size()];
      ASSERT_TRUE(file_->WriteAt(at, data).ok());
      // A write beyond the end leaves a gap that must read as zeros, so the model fills it the
      // same way.
      if (model.size() < at + data.size()) model.resize(at + data.size(), '\0');
      model.replace(at, data.size(), data);
    } else if (op < 8) {
      const uint64_t size = rng() % 5000;
      ASSERT_TRUE(file_->Truncate(size).ok());
      model.resize(size, '\0');
    } else {
      // An empty model has no offset to read, and the modulo below would divide by zero.
      if (model.empty()) continue;
      const uint64_t at = rng() % model.size();
      const size_t n = 1 + rng() % (model.size() - at);
      std::string got(n, '\0');
      ASSERT_TRUE(file_->ReadAt(at, n, got.data()).ok());
      ASSERT_EQ(FirstDifference(got, model.substr(at, n)), std::string::npos) << "step " << step;
    }
    uint64_t size = 0;
    ASSERT_TRUE(file_->Size(&size).ok());
    // Whole chunks are stored; the padding reads as zeros.
    ASSERT_GE(size, model.size());
    // Padding stays under one chunk: a model of 700 bytes may be stored as 768, but not as 956.
    // The larger of the two sizes is used because a .DB model can be shorter than its header.
    ASSERT_LT(size, std::max<uint64_t>(model.size(), origin_) + kScrambleChunk);
    std::string all(size, '\0');
    ASSERT_TRUE(file_->ReadAt(0, size, all.data()).ok());
    ASSERT_EQ(FirstDifference(all, model + std::string(size - model.size(), '\0')), std::string::npos)
        << "step " << step;
  }
  const std::string stored = Stored();
  EXPECT_EQ(FirstDifference(stored.substr(0, origin_), model.substr(0, origin_)), std::string::npos)
      << "the header stays plain";
  // The search starts at origin_ because a .DB header legitimately holds the marker in plain.
  EXPECT_EQ(stored.find(marker.substr(0, 8), origin_), std::string::npos);
  // Past the end is still an error, as for any file.
  char c;
  EXPECT_TRUE(file_->ReadAt(stored.size(), 1, &c).IsCorruption());
}

TEST_P(ProtectedFileTest, JournalRangesCoverWholeStoredChunks) {
  // A one-byte range inside the second chunk must grow to that whole chunk, 256 to 512 from the
  // origin.
  uint64_t from = origin_ + 300, to = origin_ + 301;
  file_->WidenToStored(10000, &from, &to);
  EXPECT_EQ(from, origin_ + 256);
  EXPECT_EQ(to, origin_ + 512);
  // A write past the end also rewrites the gap up to it.
  from = origin_ + 2000, to = origin_ + 2100;
  // The file ends at 300 here, so the range starts from that end, rounded down to 256, and not
  // from 2000, which would round to 1792. The upper end, 2100, rounds up to nine chunks, 2304.
  file_->WidenToStored(origin_ + 300, &from, &to);
  EXPECT_EQ(from, origin_ + 256);
  EXPECT_EQ(to, origin_ + 2304);
  EXPECT_NE(file_->stored(), file_.get());
}

TEST_P(ProtectedFileTest, AFileCutInsideAChunkReadsUpToTheCut) {
  // Four whole chunks are written, then the stored bytes are cut at 700, leaving 188 bytes of the
  // third.
  ASSERT_TRUE(file_->WriteAt(origin_, std::string(1024, 'x')).ok());
  std::string stored = Stored();
  stored.resize(origin_ + 700);  // inside the third chunk
  fs_.SetFile("t", stored);
  std::unique_ptr<paradox::File> raw;
  ASSERT_TRUE(fs_.Open("t", paradox::OpenMode::kRead, &raw).ok());
  paradox::TableHeader h;
  h.header_size = 512;
  h.block_size_code = 1;
  h.has_extension = true;
  h.encryption2 = kCheck;
  // Only the chosen branch is evaluated, so raw is moved once.
  auto cut = GetParam() ? paradox::ProtectedFile::ForMb(std::move(raw), kCheck)
                        : paradox::ProtectedFile::ForDb(std::move(raw), h);
  std::string got(700, '\0');
  // This read ends 88 bytes into the cut chunk and must still succeed, though only the 512 bytes
  // before that chunk are compared.
  ASSERT_TRUE(cut->ReadAt(origin_, 600, got.data()).ok());
  EXPECT_EQ(got.substr(0, 512), std::string(512, 'x'));  // the whole chunks
  // 520 + 180 ends exactly at the cut and succeeds; 600 + 101 on the next line goes one byte
  // beyond it and must fail.
  ASSERT_TRUE(cut->ReadAt(origin_ + 520, 180, got.data()).ok());
  EXPECT_TRUE(cut->ReadAt(origin_ + 600, 101, got.data()).IsCorruption());
}

// Runs each ProtectedFileTest case twice, with false as the .DB layout and true as the .MB one.
INSTANTIATE_TEST_SUITE_P(Layouts, ProtectedFileTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mb" : "Db"; });

}  // namespace
