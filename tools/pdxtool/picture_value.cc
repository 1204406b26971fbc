#include "tools/pdxtool/picture_value.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "paradox/coding.h"
#include "paradox/graphic_header.h"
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

std::string_view BmpOfGraphicValue(std::string_view value) {
  if (paradox::HasGraphicHeader(value, value.size(), paradox::kGraphicTypeBitmap))
    return value.substr(paradox::kGraphicHeaderSize);
  return value;
}

namespace {

// What is wrong with the headers of the BMP file `bmp`; empty when nothing.
// Only the headers are read: enough to refuse bytes that are no BMP, or one
// cut short, without decoding a picture.
std::string BmpProblem(std::string_view bmp) {
  constexpr size_t kFileHeaderSize = 14;
  if (bmp.size() < kFileHeaderSize + 4 || bmp.substr(0, 2) != "BM") return "no BMP after the graphic header";
  const char* p = bmp.data();
  const uint32_t dib_size = paradox::GetU32LE(p + 14);
  switch (dib_size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: return "the BMP has a DIB header of unknown size " + std::to_string(dib_size);
  }
  if (bmp.size() < kFileHeaderSize + dib_size) return "the BMP ends inside its DIB header";
  int64_t width, height;
  uint32_t bits, compression = 0;
  if (dib_size == 12) {  // OS/2 core header: 16-bit sizes
    width = paradox::GetU16LE(p + 18);
    height = paradox::GetU16LE(p + 20);
    bits = paradox::GetU16LE(p + 24);
  } else {
    width = static_cast<int32_t>(paradox::GetU32LE(p + 18));
    height = static_cast<int32_t>(paradox::GetU32LE(p + 22));
    bits = paradox::GetU16LE(p + 28);
    compression = paradox::GetU32LE(p + 30);
  }
  if (width <= 0) return "the BMP's width is " + std::to_string(width);
  if (height == 0) return "the BMP's height is 0";
  const uint64_t pixels = paradox::GetU32LE(p + 10);
  if (pixels < kFileHeaderSize + dib_size || pixels >= bmp.size())
    return "the BMP's pixels start at " + std::to_string(pixels) + ", outside its " +
           std::to_string(bmp.size()) + " bytes";
  // Uncompressed rows (RGB or bit fields) have a known length; compressed
  // ones are only known to start inside the value.
  if (compression == 0 || compression == 3 || compression == 6) {
    switch (bits) {
      case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
      default: return "the BMP has " + std::to_string(bits) + " bits per pixel";
    }
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t needed = pixels + row * static_cast<uint64_t>(std::llabs(height));
    if (needed > bmp.size())
      return "the BMP is cut short: its rows need " + std::to_string(needed) + " bytes, it has " +
             std::to_string(bmp.size());
  }
  return "";
}

}  // namespace

std::string GraphicValueProblem(std::string_view value) {
  if (!paradox::HasGraphicHeader(value, value.size(), paradox::kGraphicTypeBitmap))
    return value.substr(0, 2) == "BM" ? "a BMP without the graphic header" : "no graphic header";
  return BmpProblem(value.substr(paradox::kGraphicHeaderSize));
}

void GraphicValueOrThrow(std::string_view value, const std::string& field, const std::string& source,
                         const std::string& hint) {
  // Empty is no value at all, which any field may hold.
  if (value.empty()) return;
  const std::string problem = GraphicValueProblem(value);
  if (!problem.empty())
    throw ToolError(field + " is a graphic field: " + source + " is not a graphic value (" + problem +
                    "; " + hint + ")");
}

std::string GraphicValueOfPicture(const std::string& file, const std::string& path) {
  if (file.empty()) throw ToolError(path + ": the file is empty, not a picture");
  std::string value, error;
  if (!PictureConversion()(file.data(), file.size(), &value, &error))
    throw ToolError(path + ": not a picture (" + error + ")");
  return value;
}

}  // namespace pdxtool
