#include "picture/picture_check.h"

#include "picture/bmp_check.h"
#include "picture/gif_check.h"
#include "picture/jpeg_check.h"

namespace picture {
namespace {

constexpr char kDamaged[] = "Picture file is damaged: ";

}  // namespace

std::string PictureFileProblem(std::string_view file) {
  bool too_large = false;
  std::string problem;
  if (file.substr(0, 2) == "BM") {
    BmpCheck bmp = CheckBmp(file);
    if (bmp.result == BmpCheck::kNotBmp) return {};
    too_large = bmp.result == BmpCheck::kTooLarge;
    problem = std::move(bmp.detail);
  } else if (LooksLikeJpeg(file)) {
    problem = JpegProblem(file, &too_large);
  } else if (LooksLikeGif(file)) {
    problem = GifProblem(file, &too_large);
  }
  if (problem.empty() || too_large) return problem;
  return kDamaged + problem;
}

}  // namespace picture
