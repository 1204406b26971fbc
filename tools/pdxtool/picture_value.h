// Graphic values as picture files and back, for blob/set-blob --picture and
// export-blobs: the same conversions as the window's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdxtool {

// How many first bytes of a value GraphicValueProblem needs.
size_t GraphicValueHeadSize();

// Empty when a value of `length` bytes starting with `start` (all of them,
// or at least GraphicValueHeadSize()) is a graphic value: the graphic
// header, then a BMP whose file and DIB headers agree with each other and
// with its length; else what is wrong, for a message.
std::string GraphicValueProblem(std::string_view start, uint64_t length);

// ToolError unless the value (as for GraphicValueProblem) is empty or a
// graphic value, for a value from `source` meant for the graphic field
// `field`; `hint` says what to do instead.
void GraphicValueOrThrow(std::string_view start, uint64_t length, const std::string& field,
                         const std::string& source, const std::string& hint);

// The graphic value for a picture file: a BMP as it is, any other picture
// Qt's image readers know converted to a 24-bit BMP, with the graphic header
// in front. ToolError naming `path` when the bytes are not a picture. The
// conversion is done by the picture module (beside pdxtool, or in the
// install's private lib folder), loaded on first use (ToolError naming it
// when it cannot be loaded).
std::string GraphicValueOfPicture(const std::string& file, const std::string& path);

}  // namespace pdxtool
