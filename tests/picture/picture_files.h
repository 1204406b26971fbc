// Small picture files made with the same libraries the checks read them
// with, and the ways they get damaged.
#pragma once

#include <cstdint>
#include <string>

namespace picture_testing {

// A baseline JPEG of `width` × `height` with a gradient, so its entropy-coded
// data is long enough to cut in the middle.
std::string JpegFile(int width, int height);
// A GIF of `width` × `height`, one frame, a gradient over a 256-colour map.
std::string GifFile(int width, int height);
// An uncompressed 24-bit BMP of `width` × `height`.
std::string BmpFile(int width, int height);

// `file` with the 32-bit little-endian value at `offset` replaced.
std::string Patched(std::string file, size_t offset, uint32_t value);

}  // namespace picture_testing
