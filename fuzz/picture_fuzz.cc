// Checks a picture file made of fuzzer bytes, as the window and pdxtool do
// before storing one: BMP headers, JPEG and GIF decoded to their end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "picture/picture_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  picture::PictureFileProblem(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
