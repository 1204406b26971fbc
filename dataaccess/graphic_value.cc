#include "dataaccess/graphic_value.h"

#include <cstdlib>

#include "paradox/coding.h"
#include "paradox/graphic_header.h"

std::string_view GraphicBmpPart(std::string_view value) {
  return value.substr(paradox::LeaderSourceOffset(paradox::FieldType::kGraphic, value, value.size()));
}

std::string WithGraphicHeader(std::string_view bmp) {
  return paradox::WithGraphicHeader(bmp, paradox::kGraphicTypeBitmap);
}

bool BmpSize(std::string_view bmp, int* width, int* height) {
  if (bmp.size() < 26 || bmp[0] != 'B' || bmp[1] != 'M') return false;
  uint32_t info_size = paradox::GetU32LE(bmp.data() + 14);
  if (info_size == 12) {  // OS/2 core header: 16-bit sizes
    *width = static_cast<int>(paradox::GetU16LE(bmp.data() + 18));
    *height = static_cast<int>(paradox::GetU16LE(bmp.data() + 20));
    return true;
  }
  *width = static_cast<int32_t>(paradox::GetU32LE(bmp.data() + 18));
  *height = std::abs(static_cast<int32_t>(paradox::GetU32LE(bmp.data() + 22)));
  return true;
}
