#include "dataaccess/graphic_value.h"

#include <cstdlib>

namespace {

constexpr size_t kHeaderSize = 8;

uint32_t U16At(std::string_view s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

uint32_t U32At(std::string_view s, size_t at) { return U16At(s, at) | U16At(s, at + 2) << 16; }

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string_view GraphicBmpPart(std::string_view value) {
  if (value.size() > 7 && U16At(value, 0) == 1 && U16At(value, 2) == 0x0100 &&
      static_cast<uint64_t>(U32At(value, 4)) + kHeaderSize == value.size()) {
    return value.substr(kHeaderSize);
  }
  return value;
}

std::string WithGraphicHeader(std::string_view bmp) {
  std::string out("\x01\x00\x00\x01", 4);
  PutU32(&out, static_cast<uint32_t>(bmp.size()));
  out.append(bmp);
  return out;
}

bool BmpSize(std::string_view bmp, int* width, int* height) {
  if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  uint32_t info_size = U32At(bmp, 14);
  if (info_size == 12) {  // OS/2 core header: 16-bit sizes
    *width = static_cast<int>(U16At(bmp, 18));
    *height = static_cast<int>(U16At(bmp, 20));
    return true;
  }
  *width = static_cast<int32_t>(U32At(bmp, 18));
  *height = std::abs(static_cast<int32_t>(U32At(bmp, 22)));
  return true;
}
