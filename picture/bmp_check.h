// What the headers of a Windows BMP file say, checked against its bytes
// without decoding a pixel.
#pragma once

#include <string>
#include <string_view>

namespace picture {

struct BmpCheck {
  enum Result {
    kWhole,     // the headers agree with each other and with the length
    kNotBmp,    // no BMP headers that can be read at all
    kDamaged,   // headers that point outside the bytes, or rows cut short
    kTooLarge,  // decoding would pass the memory limit
  };
  Result result = kWhole;
  std::string detail;  // what is wrong, for a message; empty when whole
};

BmpCheck CheckBmp(std::string_view bmp);

}  // namespace picture
