// What the headers of a Windows BMP file say, checked against its bytes
// without decoding a pixel: the one reader of BMP headers, for the checks
// before a picture is stored and for the size a grid cell shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace picture {

struct BmpCheck {
  enum Result {
    kWhole,     // the headers agree with each other and with the length
    kNotBmp,    // no whole file and DIB headers of a known kind
    kDamaged,   // headers that point outside the bytes, or rows cut short
    kTooLarge,  // decoding would pass the memory limit
  };
  Result result = kWhole;
  std::string detail;  // what is wrong, for a message; empty when whole
  // The picture's size as the DIB header gives it (rows counted whichever
  // way they run), whenever the bytes reach that far, even when the rest is
  // wrong or missing: the first 26 bytes of a file are enough.
  bool sized = false;
  int64_t width = 0;
  int64_t height = 0;
};

BmpCheck CheckBmp(std::string_view bmp);

// The headers of a file and the largest DIB header: what CheckBmpHeaders
// needs of a file's first bytes.
inline constexpr size_t kBmpHeadersSize = 14 + 124;

// The same checks for a file of `length` bytes of which only the first
// ones are at hand (`head`: all of them, or at least kBmpHeadersSize): a
// picture checked while it is streamed into a table.
BmpCheck CheckBmpHeaders(std::string_view head, uint64_t length);

}  // namespace picture
