#include "picture/decode_limit.h"

namespace picture {

std::string DecodeSizeProblem(uint64_t width, uint64_t height) {
  // Headers give sides up to 2^32: the product needs more than 64 bits.
  const unsigned __int128 bytes = static_cast<unsigned __int128>(width) * height * 4;
  if (bytes <= kDecodeMemoryLimit) return {};
  const unsigned __int128 mb = (bytes + (uint64_t{1} << 20) - 1) >> 20;
  return "Picture is too large to decode: " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels need " + std::to_string(static_cast<uint64_t>(mb)) + " MB, more than " +
         std::to_string(kDecodeMemoryLimit >> 20) + " MB";
}

}  // namespace picture
