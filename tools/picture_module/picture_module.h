// The picture module next to pdxtool (pdxtool_picture.so): the conversion
// of picture files to graphic values, which needs Qt GUI. pdxtool loads it
// only when a conversion is asked for, so its other commands start without
// Qt (a dump of a large table stays near 8 MB of memory instead of 19).
#pragma once

#include <cstddef>
#include <string>

// Converts the picture file in `data` (`size` bytes) as the window does: a
// BMP as it is, any other picture Qt's image readers know as a 24-bit BMP,
// with the graphic header in front. Returns true and sets `value`, or false
// with the reason in `error` when the bytes are not a picture.
using GraphicValueOfPictureFunction = bool (*)(const char* data, size_t size, std::string* value,
                                               std::string* error);

// The name the module exports that function under.
inline constexpr char kGraphicValueOfPictureSymbol[] = "pdxtool_graphic_value_of_picture";
