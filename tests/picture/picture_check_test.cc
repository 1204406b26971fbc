#include "picture/picture_check.h"

#include <gtest/gtest.h>

#include "tests/picture/picture_files.h"

namespace {

using picture_testing::BmpFile;
using picture_testing::GifFile;
using picture_testing::JpegFile;
using picture_testing::Patched;

// Damaged and oversized pictures, as users met them: each must be refused
// with its reason, while whole pictures of every kind pass.
TEST(PictureFileProblem, RefusesWhatDoesNotDecodeWholeOrWithinTheLimit) {
  const std::string jpeg = JpegFile(120, 90);
  const std::string gif = GifFile(120, 90);
  const std::string bmp = BmpFile(40, 30);
  ASSERT_GT(jpeg.size(), 1000u);
  ASSERT_GT(gif.size(), 1000u);
  const struct {
    const char* what;
    std::string file;
    const char* problem;  // "" for a picture that passes
  } kCases[] = {
      {"whole JPEG", jpeg, ""},
      {"whole GIF", gif, ""},
      {"whole BMP", bmp, ""},
      {"not a picture", "these are words", ""},  // left to the image readers
      {"JPEG cut to 300 bytes", jpeg.substr(0, 300), "Picture file is damaged: the JPEG data"},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "Picture file is damaged: the JPEG data"},
      {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), "Picture file is damaged: the JPEG data"},
      {"GIF cut in half", gif.substr(0, gif.size() / 2), "Picture file is damaged: the GIF data"},
      {"GIF without its trailer", gif.substr(0, gif.size() - 1), "Picture file is damaged: the GIF data"},
      {"GIF cut inside its header", gif.substr(0, 8), "Picture file is damaged: the GIF data"},
      {"BMP with its pixels 2 GB in", Patched(bmp, 10, 0x80000000u), "Picture file is damaged: the BMP's pixels start"},
      {"BMP claiming 50000 rows", Patched(bmp, 22, 50000), "Picture file is damaged: the BMP is cut short"},
      {"BMP cut short", bmp.substr(0, bmp.size() - 10), "Picture file is damaged: the BMP is cut short"},
      {"BMP of 30000 x 30000", Patched(Patched(bmp, 18, 30000), 22, 30000),
       "Picture is too large to decode: 30000 x 30000 pixels need 3434 MB, more than 256 MB"},
      {"BMP of -1 rows wide", Patched(bmp, 18, 0xFFFFFFFFu), "Picture file is damaged: the BMP's width is -1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string problem = picture::PictureFileProblem(c.file);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
  }
}

// A JPEG whose frame header claims a huge picture is refused before any
// pixel is decoded, naming its size.
TEST(PictureFileProblem, HugeJpegAndGifAreRefusedByTheirHeaders) {
  std::string jpeg = JpegFile(16, 16);
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // SOF0: length (2), precision (1), height (2), width (2), big-endian.
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<char>(60000 >> 8);
    jpeg[at + 1] = static_cast<char>(60000 & 0xFF);
  }
  EXPECT_EQ(picture::PictureFileProblem(jpeg),
            "Picture is too large to decode: 60000 x 60000 pixels need 13733 MB, more than 256 MB");

  std::string gif = GifFile(16, 16);
  gif[6] = gif[8] = '\xFF';  // logical screen 65535 x 65535
  gif[7] = gif[9] = '\xFF';
  EXPECT_EQ(picture::PictureFileProblem(gif).rfind("Picture is too large to decode: 65535 x 65535", 0), 0u);
}

}  // namespace
