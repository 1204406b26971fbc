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

// The folder pdxtool runs from.
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.find_last_of('/');
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

// Loaded on first use and kept to the end of the process: from beside
// pdxtool (the build folder), else from the private lib folder of an
// install, found from pdxtool's own place. ToolError naming both places and
// why each failed when neither loads.
GraphicValueOfPictureFunction PictureConversion() {
  static GraphicValueOfPictureFunction conversion = [] {
    const std::string folder = ProgramFolder();
    std::string why;
    for (const std::string& module : {folder + "/" PDXTOOL_PICTURE_MODULE,
                                      folder + "/" PDXTOOL_MODULE_DIR_FROM_BIN "/" PDXTOOL_PICTURE_MODULE}) {
      void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
      void* symbol = handle == nullptr ? nullptr : ::dlsym(handle, kGraphicValueOfPictureSymbol);
      if (symbol != nullptr) return reinterpret_cast<GraphicValueOfPictureFunction>(symbol);
      // dlerror names the module's path.
      const char* error = ::dlerror();
      why += (why.empty() ? "" : "; ") + (error != nullptr ? std::string(error) : module);
    }
    throw ToolError("--picture needs the picture module, beside pdxtool or installed in " PDXTOOL_MODULE_DIR_FROM_BIN
                    " from it, which cannot be loaded: " + why);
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
