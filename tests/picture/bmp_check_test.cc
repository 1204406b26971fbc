#include "picture/bmp_check.h"

#include <gtest/gtest.h>

#include "tests/picture/picture_files.h"

namespace {

using picture::BmpCheck;
using picture_testing::BmpFile;
using picture_testing::Patched;

// An OS/2 BMP: 12-byte core header with 16-bit sizes, 24 bits a pixel.
std::string CoreBmp(uint16_t width, uint16_t height) {
  const uint32_t row = (width * 3u + 3) / 4 * 4;
  std::string bmp = "BM" + std::string(24, '\0') + std::string(row * height, '\x7f');
  bmp = Patched(bmp, 2, static_cast<uint32_t>(bmp.size()));
  bmp = Patched(bmp, 10, 26);
  bmp = Patched(bmp, 14, 12);
  bmp = Patched(bmp, 18, width | uint32_t{height} << 16);
  return Patched(bmp, 22, 1 | 24u << 16);  // planes, bits
}

// The size a grid cell shows comes from the same reader as the checks, and
// from as few bytes as hold it: a leader is only the first bytes of a file.
TEST(CheckBmp, GivesTheSizeWheneverTheBytesReachIt) {
  const std::string bmp = BmpFile(40, 30);
  const struct {
    const char* what;
    std::string bytes;
    BmpCheck::Result result;
    bool sized;
    int64_t width, height;
  } kCases[] = {
      {"whole BMP", bmp, BmpCheck::kWhole, true, 40, 30},
      {"rows top-down", Patched(bmp, 22, static_cast<uint32_t>(-30)), BmpCheck::kWhole, true, 40, 30},
      {"OS/2 core header", CoreBmp(7, 5), BmpCheck::kWhole, true, 7, 5},
      {"first 26 bytes", bmp.substr(0, 26), BmpCheck::kNotBmp, true, 40, 30},
      {"first 22 bytes of an OS/2 BMP", CoreBmp(7, 5).substr(0, 22), BmpCheck::kNotBmp, true, 7, 5},
      {"cut short", bmp.substr(0, bmp.size() - 10), BmpCheck::kDamaged, true, 40, 30},
      {"2 GB wide", Patched(bmp, 18, 0x80000000u), BmpCheck::kDamaged, true, -2147483648LL, 30},
      {"first 25 bytes", bmp.substr(0, 25), BmpCheck::kNotBmp, false, 0, 0},
      {"DIB header of unknown size", Patched(bmp, 14, 41), BmpCheck::kNotBmp, false, 0, 0},
      {"not a BMP", "PK" + bmp.substr(2), BmpCheck::kNotBmp, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const BmpCheck check = picture::CheckBmp(c.bytes);
    EXPECT_EQ(check.result, c.result) << check.detail;
    EXPECT_EQ(check.sized, c.sized);
    EXPECT_EQ(check.width, c.width);
    EXPECT_EQ(check.height, c.height);
    // A picture streamed into a table is checked from its first bytes and
    // its length, with the same verdict.
    const BmpCheck streamed = picture::CheckBmpHeaders(
        std::string_view(c.bytes).substr(0, picture::kBmpHeadersSize), c.bytes.size());
    EXPECT_EQ(streamed.result, check.result);
    EXPECT_EQ(streamed.detail, check.detail);
    EXPECT_EQ(streamed.width, check.width);
  }
}

}  // namespace
