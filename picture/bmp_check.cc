#include "picture/bmp_check.h"

#include <cstdint>
#include <cstdlib>
#include <algorithm>

#include "paradox/coding.h"
#include "picture/decode_limit.h"

namespace picture {

BmpCheck CheckBmp(std::string_view bmp) { return CheckBmpHeaders(bmp, bmp.size()); }

BmpCheck CheckBmpHeaders(std::string_view bmp, uint64_t length) {
  BmpCheck check;
  auto verdict = [&check](BmpCheck::Result result, std::string detail) {
    check.result = result;
    check.detail = std::move(detail);
    return check;
  };
  constexpr size_t kFileHeaderSize = 14;
  if (bmp.size() < std::min<uint64_t>(length, kBmpHeadersSize))
    return verdict(BmpCheck::kNotBmp, "too few of the BMP's first bytes to check");
  if (length < kFileHeaderSize + 4 || bmp.substr(0, 2) != "BM")
    return verdict(BmpCheck::kNotBmp, "no BMP file header");
  const char* p = bmp.data();
  const uint32_t dib_size = paradox::GetU32LE(p + 14);
  switch (dib_size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: return verdict(BmpCheck::kNotBmp, "the BMP has a DIB header of unknown size " + std::to_string(dib_size));
  }
  constexpr char kEndsInDib[] = "the BMP ends inside its DIB header";
  // The size comes first, so that the first bytes of a file give it.
  const bool core = dib_size == 12;  // OS/2 core header: 16-bit sizes
  if (length < (core ? 22u : 26u)) return verdict(BmpCheck::kNotBmp, kEndsInDib);
  const int64_t width = core ? paradox::GetU16LE(p + 18) : static_cast<int32_t>(paradox::GetU32LE(p + 18));
  const int64_t height = core ? paradox::GetU16LE(p + 20) : static_cast<int32_t>(paradox::GetU32LE(p + 22));
  const uint64_t rows = static_cast<uint64_t>(std::llabs(height));
  check.sized = true;
  check.width = width;
  check.height = static_cast<int64_t>(rows);
  if (length < kFileHeaderSize + dib_size) return verdict(BmpCheck::kNotBmp, kEndsInDib);
  const uint32_t bits = paradox::GetU16LE(p + (core ? 24 : 28));
  const uint32_t compression = core ? 0 : paradox::GetU32LE(p + 30);
  if (width <= 0) return verdict(BmpCheck::kDamaged, "the BMP's width is " + std::to_string(width));
  if (height == 0) return verdict(BmpCheck::kDamaged, "the BMP's height is 0");
  std::string too_large = DecodeSizeProblem(static_cast<uint64_t>(width), rows);
  if (!too_large.empty()) return verdict(BmpCheck::kTooLarge, std::move(too_large));
  const uint64_t pixels = paradox::GetU32LE(p + 10);
  if (pixels < kFileHeaderSize + dib_size || pixels >= length)
    return verdict(BmpCheck::kDamaged, "the BMP's pixels start at byte " + std::to_string(pixels) +
                                           ", outside its " + std::to_string(length) + " bytes");
  // Uncompressed rows (RGB or bit fields) have a known length; compressed
  // ones are only known to start inside the file.
  if (compression == 0 || compression == 3 || compression == 6) {
    switch (bits) {
      case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
      default: return verdict(BmpCheck::kDamaged, "the BMP has " + std::to_string(bits) + " bits per pixel");
    }
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t needed = pixels + row * rows;
    if (needed > length)
      return verdict(BmpCheck::kDamaged, "the BMP is cut short: its " + std::to_string(rows) + " rows need " +
                                             std::to_string(needed) + " bytes, it has " +
                                             std::to_string(length));
  }
  return check;
}

}  // namespace picture
