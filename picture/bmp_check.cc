#include "picture/bmp_check.h"

#include <cstdint>
#include <cstdlib>

#include "paradox/coding.h"
#include "picture/decode_limit.h"

namespace picture {
namespace {

BmpCheck Verdict(BmpCheck::Result result, std::string detail) { return {result, std::move(detail)}; }

}  // namespace

BmpCheck CheckBmp(std::string_view bmp) {
  constexpr size_t kFileHeaderSize = 14;
  if (bmp.size() < kFileHeaderSize + 4 || bmp.substr(0, 2) != "BM")
    return Verdict(BmpCheck::kNotBmp, "no BMP file header");
  const char* p = bmp.data();
  const uint32_t dib_size = paradox::GetU32LE(p + 14);
  switch (dib_size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: return Verdict(BmpCheck::kNotBmp, "the BMP has a DIB header of unknown size " + std::to_string(dib_size));
  }
  if (bmp.size() < kFileHeaderSize + dib_size) return Verdict(BmpCheck::kNotBmp, "the BMP ends inside its DIB header");
  int64_t width, height;
  uint32_t bits, compression = 0;
  if (dib_size == 12) {  // OS/2 core header: 16-bit sizes
    width = paradox::GetU16LE(p + 18);
    height = paradox::GetU16LE(p + 20);
    bits = paradox::GetU16LE(p + 24);
  } else {
    width = static_cast<int32_t>(paradox::GetU32LE(p + 18));
    height = static_cast<int32_t>(paradox::GetU32LE(p + 22));
    bits = paradox::GetU16LE(p + 28);
    compression = paradox::GetU32LE(p + 30);
  }
  if (width <= 0) return Verdict(BmpCheck::kDamaged, "the BMP's width is " + std::to_string(width));
  if (height == 0) return Verdict(BmpCheck::kDamaged, "the BMP's height is 0");
  const uint64_t rows = static_cast<uint64_t>(std::llabs(height));
  std::string too_large = DecodeSizeProblem(static_cast<uint64_t>(width), rows);
  if (!too_large.empty()) return Verdict(BmpCheck::kTooLarge, std::move(too_large));
  const uint64_t pixels = paradox::GetU32LE(p + 10);
  if (pixels < kFileHeaderSize + dib_size || pixels >= bmp.size())
    return Verdict(BmpCheck::kDamaged, "the BMP's pixels start at byte " + std::to_string(pixels) +
                                           ", outside its " + std::to_string(bmp.size()) + " bytes");
  // Uncompressed rows (RGB or bit fields) have a known length; compressed
  // ones are only known to start inside the file.
  if (compression == 0 || compression == 3 || compression == 6) {
    switch (bits) {
      case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
      default: return Verdict(BmpCheck::kDamaged, "the BMP has " + std::to_string(bits) + " bits per pixel");
    }
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t needed = pixels + row * rows;
    if (needed > bmp.size())
      return Verdict(BmpCheck::kDamaged, "the BMP is cut short: its " + std::to_string(rows) + " rows need " +
                                             std::to_string(needed) + " bytes, it has " +
                                             std::to_string(bmp.size()));
  }
  return {};
}

}  // namespace picture
