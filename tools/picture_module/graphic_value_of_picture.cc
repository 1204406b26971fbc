#include <stdexcept>

#include "picture/bitmap.h"
#include "tools/picture_module/picture_module.h"

extern "C" __attribute__((visibility("default"))) bool pdxtool_graphic_value_of_picture(
    const char* data, size_t size, std::string* value, std::string* error) {
  // Exceptions do not cross into the program that loaded the module.
  try {
    TBitmap bitmap;
    bitmap.LoadFromBytes(QByteArray(data, static_cast<qsizetype>(size)));
    const QByteArray bytes = bitmap.GraphicValue();
    value->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
}

// Fails to compile unless the definition has the type pdxtool casts the
// symbol to.
[[maybe_unused]] static constexpr GraphicValueOfPictureFunction kChecked = &pdxtool_graphic_value_of_picture;
