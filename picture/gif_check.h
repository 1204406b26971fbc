// A GIF file decoded through to its trailer, every frame, one row at a time:
// a GIF cut short still shows as a picture with its missing rows blank.
#pragma once

#include <string>
#include <string_view>

namespace picture {

bool LooksLikeGif(std::string_view file);

// Empty when every frame decodes whole and the file ends with its trailer;
// else what is wrong, or the too-large message of DecodeSizeProblem.
std::string GifProblem(std::string_view file, bool* too_large);

}  // namespace picture
