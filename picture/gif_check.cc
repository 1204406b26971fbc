#include "picture/gif_check.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/decode_limit.h"

namespace picture {
namespace {

struct Reader {
  std::string_view file;
  size_t at = 0;
};

int Read(GifFileType* gif, GifByteType* out, int wanted) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(wanted, 0)), r->file.size() - r->at);
  std::memcpy(out, r->file.data() + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct Closer {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::string Failed(int error) {
  const char* words = GifErrorString(error);
  return "the GIF data is cut or corrupt (" + std::string(words != nullptr ? words : "unknown error") + ")";
}

}  // namespace

bool LooksLikeGif(std::string_view file) { return file.substr(0, 4) == "GIF8"; }

std::string GifProblem(std::string_view file, bool* too_large) {
  *too_large = false;
  Reader reader{file};
  int error = 0;
  std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, Read, &error));
  if (!gif) return Failed(error);
  auto size_problem = [&](uint64_t width, uint64_t height) {
    std::string problem = DecodeSizeProblem(width, height);
    *too_large = !problem.empty();
    return problem;
  };
  std::string problem = size_problem(static_cast<uint64_t>(gif->SWidth), static_cast<uint64_t>(gif->SHeight));
  if (!problem.empty()) return problem;
  std::vector<GifPixelType> row;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return Failed(gif->Error);
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return Failed(gif->Error);
        const GifImageDesc& d = gif->Image;
        if (d.Width <= 0 || d.Height <= 0) return "the GIF has a frame of no size";
        problem = size_problem(static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height));
        if (!problem.empty()) return problem;
        row.resize(static_cast<size_t>(d.Width));
        for (int y = 0; y < d.Height; ++y)
          if (DGifGetLine(gif.get(), row.data(), d.Width) == GIF_ERROR) return Failed(gif->Error);
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return Failed(gif->Error);
        while (block != nullptr)
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return Failed(gif->Error);
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return {};
      default:
        return Failed(D_GIF_ERR_WRONG_RECORD);
    }
  }
}

}  // namespace picture
