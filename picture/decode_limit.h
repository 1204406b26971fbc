// The most memory a picture may take once decoded. Pictures larger than this
// are refused before any pixel is decoded: a header can claim any size.
#pragma once

#include <cstdint>
#include <string>

namespace picture {

// A decoded picture takes 4 bytes a pixel (Qt's 32-bit formats).
inline constexpr uint64_t kDecodeMemoryLimit = uint64_t{256} << 20;

// Empty when a picture of `width` × `height` pixels fits the limit; else a
// message naming its size and what it would need.
std::string DecodeSizeProblem(uint64_t width, uint64_t height);

}  // namespace picture
