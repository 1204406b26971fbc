#include "tools/pdxtool/picture_value.h"

#include <stdexcept>

#include "controls/bitmap.h"
#include "paradox/graphic_header.h"
#include "tools/pdxtool/command.h"

namespace pdxtool {

std::string_view BmpOfGraphicValue(std::string_view value) {
  if (paradox::HasGraphicHeader(value, value.size(), paradox::kGraphicTypeBitmap))
    return value.substr(paradox::kGraphicHeaderSize);
  return value;
}

std::string GraphicValueOfPicture(const std::string& file, const std::string& path) {
  if (file.empty()) throw ToolError(path + ": the file is empty, not a picture");
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(QByteArray(file.data(), static_cast<qsizetype>(file.size())));
  } catch (const std::runtime_error& e) {
    throw ToolError(path + ": not a picture (" + e.what() + ")");
  }
  const QByteArray value = bitmap.GraphicValue();
  return std::string(value.constData(), static_cast<size_t>(value.size()));
}

}  // namespace pdxtool
