// set-blob and append FIELD=@PATH into a graphic field: only a graphic value
// (the graphic header and a BMP whose headers hold together) is stored,
// unless --raw; a refusal writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/coding.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"
#include "tests/tools/tiny_png.h"

namespace {

// Builds a value for a graphic field: an eight-byte header followed by the whole BMP. Bytes 4 to 7
// hold the BMP's length in little-endian order, taken from the string passed in, so the length
// agrees with the data even when a test has already cut the BMP short.
std::string WithHeader(const std::string& bmp) {
  // The explicit length 4 is needed because the literal contains zero bytes; without it the string
  // would end after the first byte.
  std::string v("\x01\x00\x00\x01", 4);
  // Makes room for the length before it is written through the raw pointer on the next line.
  v.resize(8);
  paradox::PutU32LE(v.data() + 4, static_cast<uint32_t>(bmp.size()));
  return v + bmp;
}

// Works on a copy, so bmp_ stays intact for the next case. The four bytes from `at` must lie
// inside the string, since nothing here extends it.
std::string Patched(std::string bytes, size_t at, uint32_t value) {
  paradox::PutU32LE(bytes.data() + at, value);
  return bytes;
}

// `bmp` made 1024 x `rows` pixels of 24 bits, its pixels `cut` bytes short:
// larger than the engine's piece, so streamed and checked from its headers.
std::string LargeBmp(const std::string& bmp, uint32_t rows, size_t cut) {
  const uint32_t pixels = paradox::GetU32LE(bmp.data() + 10);
  // Keeps everything before the pixel data, so the pixel offset stored in the header remains right
  // for the enlarged picture.
  std::string large = bmp.substr(0, pixels);
  large = Patched(large, 18, 1024);
  large = Patched(large, 22, rows);
  // Bits per pixel is a 16-bit field. It is set byte by byte because Patched writes four bytes and
  // would run into the compression field at 30.
  large[28] = 24;
  large[29] = 0;
  large = Patched(large, 30, 0);
  // A row takes 1024 * 3 = 3072 bytes, already a multiple of four, so BMP rows need no padding.
  // With 400 rows that is 1228800 bytes, and a cut of 10 leaves 1228790.
  large += std::string(size_t{1024} * 3 * rows - cut, '\x5a');
  // The file size field gets the length after the cut, so a shortened picture disagrees only with
  // its width, height and depth.
  return Patched(large, 2, static_cast<uint32_t>(large.size()));
}

// Gives each test its own directory with a table of one record, whose Poza is not set, and a small
// valid BMP from which the broken values are derived.
class GraphicValue : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_.File("PICS.DB");
    ASSERT_EQ(RunPdxtool({"create", db_, "Id:I;Poza:G10"}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"append", db_, "Id=1"}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"make-bmp", dir_.File("p.bmp")}).exit_code, 0);
    bmp_ = testing_support::ReadFileBytes(dir_.File("p.bmp"));
    // This check and the next guard the fixed offsets used by the tests: width at 18, height at
    // 22, depth at 28 and compression at 30 hold only for a 40-byte DIB header. A failure here
    // keeps the test body from running.
    ASSERT_GT(bmp_.size(), 60u);
    ASSERT_EQ(paradox::GetU32LE(bmp_.data() + 14), 40u);
  }
  // Snapshot of the table and its blob file together; comparing two of them shows whether a
  // command changed either one.
  std::string Files() {
    return testing_support::ReadFileBytes(db_) + testing_support::ReadFileBytes(dir_.File("PICS.MB"));
  }
  testing_support::TempDir dir_;
  std::string db_;
  std::string bmp_;
};

// Each of the twelve values goes through set-blob and append, with and without --raw, which makes
// 48 runs. The ten values with a problem are refused only in their two runs without --raw; the
// other 28 runs must store the bytes.
TEST_F(GraphicValue, OnlyGraphicValuesAreStoredWithoutRaw) {
  const struct {
    const char* name;
    std::string bytes;
    const char* problem;  // nullptr: a graphic value
  } values[] = {
      {"png", kPng, "no graphic header"},
      {"text", "README: these are words, not a picture\n", "no graphic header"},
      {"bare-bmp", bmp_, "a BMP without the graphic header"},
      {"graphic", WithHeader(bmp_), nullptr},
      {"cut-short", WithHeader(bmp_.substr(0, bmp_.size() - 10)), "cut short"},
      {"png-with-header", WithHeader(kPng), "no BMP"},
      {"dib-size", WithHeader(Patched(bmp_, 14, 99)), "DIB header of unknown size 99"},
      {"no-width", WithHeader(Patched(bmp_, 18, 0)), "width is 0"},
      {"no-height", WithHeader(Patched(bmp_, 22, 0)), "height is 0"},
      {"pixels-outside", WithHeader(Patched(bmp_, 10, static_cast<uint32_t>(bmp_.size()))), "pixels start"},
      {"large-graphic", WithHeader(LargeBmp(bmp_, 400, 0)), nullptr},
      {"large-cut-short", WithHeader(LargeBmp(bmp_, 400, 10)), "cut short"},
  };
  for (const auto& v : values) {
    const std::string file = dir_.File(std::string(v.name) + ".val");
    testing_support::WriteFileBytes(file, v.bytes);
    for (bool append : {false, true}) {
      for (bool raw : {false, true}) {
        std::vector<std::string> args =
            append ? std::vector<std::string>{"append", db_, "Id=7", "Poza=@" + file}
                   : std::vector<std::string>{"set-blob", db_, "1", "Poza", file};
        if (raw) args.push_back("--raw");
        const std::string what = testing::PrintToString(args);
        // Taken anew for each run, because the accepted runs before it have changed the files.
        const std::string before = Files();
        ToolRun r = RunPdxtool(args);
        if (v.problem != nullptr && !raw) {
          EXPECT_EQ(r.exit_code, 1) << what;
          EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
          EXPECT_NE(r.err.find("Poza is a graphic field: " + file + " is not a graphic value ("),
                    std::string::npos) << r.err;
          EXPECT_NE(r.err.find(v.problem), std::string::npos) << r.err;
          EXPECT_NE(r.err.find("--raw"), std::string::npos) << r.err;
          // Compared inside EXPECT_TRUE so that a failure does not print both binary files.
          EXPECT_TRUE(Files() == before) << what;
          continue;
        }
        ASSERT_EQ(r.exit_code, 0) << what << r.err;
        // An appended record is the last one.
        const std::string recno = append ? std::to_string(Lines(RunPdxtool({"dump", db_}).out).size()) : "1";
        // The blob must come back byte for byte, graphic header included, even where --raw let a
        // broken value in.
        EXPECT_EQ(RunPdxtool({"blob", db_, recno, "Poza"}).out, v.bytes) << what;
      }
    }
  }
}

TEST_F(GraphicValue, TextForAGraphicFieldIsRefusedWithoutRaw) {
  const std::string before = Files();
  ToolRun r = RunPdxtool({"append", db_, "Id=2", "Poza=hello"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("not a graphic value"), std::string::npos) << r.err;
  EXPECT_TRUE(Files() == before);
  // The same arguments pass once --raw is added, so the refusal came from the value check and not
  // from the record or the field syntax.
  EXPECT_EQ(RunPdxtool({"append", db_, "Id=2", "Poza=hello", "--raw"}).exit_code, 0);
}

// The PNG refused for the graphic field is accepted by a B field through both commands without
// --raw.
TEST_F(GraphicValue, OtherBlobFieldsTakeAnyBytes) {
  const std::string db = dir_.File("NOTES.DB");
  ASSERT_EQ(RunPdxtool({"create", db, "Id:I;Bin:B10"}).exit_code, 0);
  testing_support::WriteFileBytes(dir_.File("v.png"), kPng);
  EXPECT_EQ(RunPdxtool({"append", db, "Id=1", "Bin=@" + dir_.File("v.png")}).exit_code, 0);
  EXPECT_EQ(RunPdxtool({"set-blob", db, "1", "Bin", dir_.File("v.png")}).exit_code, 0);
}

TEST_F(GraphicValue, PictureAndRawTogetherAreAUsageError) {
  const std::string before = Files();
  ToolRun r = RunPdxtool({"set-blob", db_, "1", "Poza", dir_.File("p.bmp"), "--picture", "--raw"});
  // Exit code 2 sets a wrong combination of options apart from a refused value, which gives 1.
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_NE(r.err.find("--picture and --raw"), std::string::npos) << r.err;
  EXPECT_TRUE(Files() == before);
}

}  // namespace
