// The one check a picture file passes before it is stored in a graphic
// field, by the window and by pdxtool alike.
#pragma once

#include <string>
#include <string_view>

namespace picture {

// The message for a picture file that cannot be stored as it is: "Picture
// file is damaged: …" when a BMP's headers point outside its bytes or a
// JPEG or GIF does not decode to its end, "Picture is too large to decode:
// …" when decoding would pass the memory limit. Empty when nothing is found,
// and for files that are none of these formats: their reader judges them.
std::string PictureFileProblem(std::string_view file);

}  // namespace picture
