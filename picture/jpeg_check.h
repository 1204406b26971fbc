// A JPEG file decoded through to its end marker, with one row of pixels in
// memory: libjpeg fills what it cannot read with grey and only warns, so a
// cut or corrupt file would otherwise pass as a picture.
#pragma once

#include <string>
#include <string_view>

namespace picture {

bool LooksLikeJpeg(std::string_view file);

// Empty when the file decodes whole; else what is wrong (libjpeg's words),
// or the too-large message of DecodeSizeProblem.
std::string JpegProblem(std::string_view file, bool* too_large);

}  // namespace picture
