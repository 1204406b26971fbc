// pdxtool blob/set-blob --picture: graphic values to and from picture files;
// the picture module is found beside pdxtool or where an install puts it;
// without it only the conversion of a picture file fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "paradox/coding.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"
#include "tests/tools/tiny_png.h"

namespace {

// Copies a graphic sample table into a temporary folder for each test, then moves pictures in with
// set-blob and out with blob. Most checks compare the stored value with what --picture writes: the
// stored one carries an 8-byte header before the BMP, the other does not. The last tests run
// copies of pdxtool from other folders, because it looks for the picture module relative to its
// own place. They work on the same table, so the fixture's reader can check what those copies
// stored.
class PictureOption : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample = testing_support::SamplePath("paradoxdriver/fields/graphic240.db");
    if (sample.empty()) GTEST_SKIP() << "sample not found";
    table_ = testing_support::CopyTable(sample, dir_.path());
  }
  // Returns record 1's Graph value, whole or, with `picture`, as the picture alone. A failed run
  // is recorded but does not stop the test, so callers that index into the result check its size
  // first.
  std::string Blob(bool picture = false) {
    ToolRun r = picture ? RunPdxtool({"blob", table_, "1", "Graph", "--picture"})
                        : RunPdxtool({"blob", table_, "1", "Graph"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  testing_support::TempDir dir_;
  std::string table_;
};

TEST_F(PictureOption, BlobWritesTheBmpWithoutTheGraphicHeader) {
  const std::string value = Blob();
  const std::string bmp = Blob(true);
  EXPECT_EQ(bmp.size(), 20078u);
  // The stored value is thus 20086 bytes: 8 of header, then the 20078 of the BMP.
  EXPECT_EQ(bmp, value.substr(8));
  EXPECT_EQ(bmp.substr(0, 2), "BM");
}

TEST_F(PictureOption, SetBlobConvertsAPngToABmpWithTheHeader) {
  const std::string png = dir_.File("two.png");
  testing_support::WriteFileBytes(png, kPng);
  ToolRun r = RunPdxtool({"set-blob", table_, "1", "Graph", png, "--picture"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string value = Blob();
  const std::string bmp = Blob(true);
  // A BMP's two headers take 54 bytes. The single row of two 24-bit pixels takes 6 more, padded to
  // 8 because BMP rows end on a multiple of four.
  ASSERT_GE(bmp.size(), 54u + 8u);
  // The length is given because the literal holds zero bytes; without it the string would end
  // after the first byte. The next four header bytes hold the BMP's size, low byte first.
  EXPECT_EQ(value.substr(0, 4), std::string("\x01\x00\x00\x01", 4));
  EXPECT_EQ(paradox::GetU32LE(value.data() + 4), bmp.size());
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(paradox::GetU32LE(bmp.data() + 18), 2u);  // width
  EXPECT_EQ(paradox::GetU32LE(bmp.data() + 22), 1u);  // height
  // Bits per pixel: the PNG is stored as plain blue, green and red, one byte each.
  EXPECT_EQ(paradox::GetU16LE(bmp.data() + 28), 24u);
  // One row, blue-green-red per pixel: red, then blue.
  EXPECT_EQ(bmp.substr(54, 6), std::string("\x00\x00\xff\xff\x00\x00", 6));
}

TEST_F(PictureOption, SetBlobKeepsABmpByteForByte) {
  const std::string bmp = dir_.File("p.bmp");
  ASSERT_EQ(RunPdxtool({"make-bmp", bmp}).exit_code, 0);
  ToolRun r = RunPdxtool({"set-blob", table_, "1", "Graph", bmp, "--picture"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A file that is a BMP already is not encoded anew: the same bytes come back, and the stored
  // value grows by the 8-byte header alone.
  EXPECT_EQ(Blob(true), testing_support::ReadFileBytes(bmp));
  EXPECT_EQ(Blob().size(), testing_support::ReadFileBytes(bmp).size() + 8);
}

TEST_F(PictureOption, RefusalsStoreNothing) {
  const std::string before = Blob();
  const std::string text = dir_.File("notes.png");
  testing_support::WriteFileBytes(text, "these are words, not a picture");
  const std::string empty = dir_.File("empty.bmp");
  testing_support::WriteFileBytes(empty, "");
  const std::string memo_sample = testing_support::SamplePath("paradoxdriver/fields/memo.db");
  const std::string bmp = dir_.File("p.bmp");
  ASSERT_EQ(RunPdxtool({"make-bmp", bmp}).exit_code, 0);
  // Writes a copy of the good BMP with four bytes at `offset` replaced by `value`, low byte first,
  // and returns the copy's path. For example, 50000 is 0xC350 and becomes 50 C3 00 00. p.bmp
  // itself stays whole, so each copy has a single fault.
  auto patched = [&](const char* name, size_t offset, uint32_t value) {
    std::string bytes = testing_support::ReadFileBytes(bmp);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    testing_support::WriteFileBytes(dir_.File(name), bytes);
    return dir_.File(name);
  };
  // Offset 10 of a BMP says where the pixels start. 0x80000000 is the 2147483648 of the expected
  // message, and would turn negative in a signed 32-bit number.
  const std::string far = patched("far.bmp", 10, 0x80000000u);
  // Offset 22 is the height: 50000 rows are claimed, far more than the file holds.
  const std::string tall = patched("tall.bmp", 22, 50000);
  const std::string cut_png = dir_.File("cut.png");
  // Half a PNG still begins with the right signature, so it is taken for a PNG and fails only when
  // its data is read.
  testing_support::WriteFileBytes(cut_png, std::string(kPng).substr(0, std::string(kPng).size() / 2));
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const std::vector<Case> kCases = {
      {{"set-blob", table_, "1", "Graph", text, "--picture"}, "not a picture (Bitmap image is not valid)"},
      {{"set-blob", table_, "1", "Graph", empty, "--picture"}, "the file is empty, not a picture"},
      {{"set-blob", table_, "1", "Graph", dir_.File("missing.png"), "--picture"}, "cannot read"},
      {{"blob", memo_sample, "1", "MEMO", "--picture"}, "--picture needs a graphic field; field 'MEMO' is Memo"},
      {{"set-blob", table_, "1", "Graph", far, "--picture"},
       "far.bmp: Picture file is damaged: the BMP's pixels start at byte 2147483648"},
      {{"set-blob", table_, "1", "Graph", tall, "--picture"}, "tall.bmp: Picture file is damaged: the BMP is cut short"},
      {{"set-blob", table_, "1", "Graph", cut_png, "--picture"},
       "cut.png: Picture file is damaged: the PNG data cannot be read"},
  };
  // The cases share one table and the value is compared once, after the loop, so a refusal that
  // stored something shows there and not under its own trace.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    ToolRun r = RunPdxtool(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Blob(), before);
}

// pdxtool alone in a folder: BMPs still come out of graphic values, but a
// picture file is refused with the module named, and nothing is stored.
TEST_F(PictureOption, WithoutTheModuleOnlyConversionsFail) {
  const std::string alone = dir_.File("alone");
  std::filesystem::create_directory(alone);
  const std::string pdxtool = alone + "/pdxtool";
  std::filesystem::copy_file(PDXTOOL_PATH, pdxtool);
  const std::string before = Blob();

  // Taking a BMP out needs no module: it is the stored value less its first 8 bytes.
  ToolRun r = RunProgram(pdxtool, {"blob", table_, "1", "Graph", "--picture"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, before.substr(8));
  r = RunProgram(pdxtool, {"export-blobs", table_, "Graph", dir_.File("out")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(testing_support::ReadFileBytes(dir_.File("out/1-1.bmp")), before.substr(8));

  const std::string png = dir_.File("two.png");
  testing_support::WriteFileBytes(png, kPng);
  r = RunProgram(pdxtool, {"set-blob", table_, "1", "Graph", png, "--picture"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("--picture needs the picture module"), std::string::npos) << r.err;
  // The message must name both places that were searched: the program's own folder, and the folder
  // reached from there by the relative path built into the tests.
  EXPECT_NE(r.err.find(alone + "/pdxtool_picture.so"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(alone + "/" PDXTOOL_MODULE_DIR_FROM_BIN "/pdxtool_picture.so"), std::string::npos) << r.err;
  EXPECT_EQ(Blob(), before);
}

// An install tree (bin/pdxtool, the module in the private lib folder), laid
// anywhere: pdxtool finds the module from its own place.
TEST_F(PictureOption, AnInstallTreeFindsTheModuleUnderLib) {
  const std::filesystem::path root = dir_.File("root");
  const std::filesystem::path bin = root / "bin";
  const std::filesystem::path modules = bin / PDXTOOL_MODULE_DIR_FROM_BIN;
  std::filesystem::create_directories(bin);
  // Made after bin, since the path runs through bin: if it climbs out again with "..", it resolves
  // only once bin exists.
  std::filesystem::create_directories(modules);
  std::filesystem::copy_file(PDXTOOL_PATH, bin / "pdxtool");
  std::filesystem::copy_file(PDXTOOL_PICTURE_MODULE_PATH, modules / "pdxtool_picture.so");

  const std::string png = dir_.File("two.png");
  testing_support::WriteFileBytes(png, kPng);
  ToolRun r = RunProgram((bin / "pdxtool").string(), {"set-blob", table_, "1", "Graph", png, "--picture"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Read back with the usual pdxtool, not the installed copy, so the value is shown to be in the
  // table itself.
  const std::string bmp = Blob(true);
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(paradox::GetU32LE(bmp.data() + 18), 2u);  // the PNG's width
}

}  // namespace
