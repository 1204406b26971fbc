#include "tools/pdxtool/picture_value.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "paradox/graphic_header.h"
#include "picture/bmp_check.h"
#include "picture/picture_check.h"
#include "tools/pdxtool/command.h"
#include "tools/picture_module/picture_module.h"

namespace pdxtool {
namespace {

// The folder pdxtool runs from, where the picture module lies beside it.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Loaded on first use and kept to the end of the process; ToolError naming
// the module when it cannot be loaded.
GraphicValueOfPictureFunction PictureConversion() {
  static GraphicValueOfPictureFunction conversion = [] {
    const std::string module = ProgramFolder() + "/" PDXTOOL_PICTURE_MODULE;
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = handle == nullptr ? nullptr : ::dlsym(handle, kGraphicValueOfPictureSymbol);
    if (symbol == nullptr) {
      // dlerror names the module's path.
      const char* why = ::dlerror();
      throw ToolError("--picture needs the picture module beside pdxtool, which cannot be loaded: " +
                      (why != nullptr ? std::string(why) : module));
    }
    return reinterpret_cast<GraphicValueOfPictureFunction>(symbol);
  }();
  return conversion;
}

}  // namespace

size_t GraphicValueHeadSize() { return paradox::kGraphicHeaderSize + picture::kBmpHeadersSize; }

std::string GraphicValueProblem(std::string_view start, uint64_t length) {
  if (!paradox::HasGraphicHeader(start, length, paradox::kGraphicTypeBitmap))
    return start.substr(0, 2) == "BM" ? "a BMP without the graphic header" : "no graphic header";
  const std::string_view bmp = start.substr(paradox::kGraphicHeaderSize);
  if (bmp.substr(0, 2) != "BM") return "no BMP after the graphic header";
  return picture::CheckBmpHeaders(bmp, length - paradox::kGraphicHeaderSize).detail;
}

void GraphicValueOrThrow(std::string_view start, uint64_t length, const std::string& field,
                         const std::string& source, const std::string& hint) {
  // Empty is no value at all, which any field may hold.
  if (length == 0) return;
  const std::string problem = GraphicValueProblem(start, length);
  if (!problem.empty())
    throw ToolError(field + " is a graphic field: " + source + " is not a graphic value (" + problem +
                    "; " + hint + ")");
}

std::string GraphicValueOfPicture(const std::string& file, const std::string& path) {
  if (file.empty()) throw ToolError(path + ": the file is empty, not a picture");
  const std::string problem = picture::PictureFileProblem(file);
  if (!problem.empty()) throw ToolError(path + ": " + problem);
  std::string value, error;
  if (!PictureConversion()(file.data(), file.size(), &value, &error)) {
    // The conversion's own findings are whole sentences about the picture.
    if (error.rfind("Picture ", 0) == 0) throw ToolError(path + ": " + error);
    throw ToolError(path + ": not a picture (" + error + ")");
  }
  return value;
}

}  // namespace pdxtool
