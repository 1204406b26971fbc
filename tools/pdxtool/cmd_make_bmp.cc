// pdxtool make-bmp FILE [--graphic]: writes a small 8-bit BMP picture (for
// demo tables and tests). --graphic puts the 8-byte header of a graphic
// field value in front, so that set-blob can store the file as it is.
#include <fstream>
#include <string>

#include "paradox/coding.h"
#include "paradox/graphic_header.h"
#include "tools/pdxtool/command.h"

namespace pdxtool {

std::string MakeBmp(int width, int height) {
  const uint32_t row = (static_cast<uint32_t>(width) + 3) & ~3u;
  const uint32_t pixels = 14 + 40 + 256 * 4;
  std::string b(pixels + row * height, '\0');
  b[0] = 'B';
  b[1] = 'M';
  paradox::PutU32LE(b.data() + 2, static_cast<uint32_t>(b.size()));
  paradox::PutU32LE(b.data() + 10, pixels);
  paradox::PutU32LE(b.data() + 14, 40);
  paradox::PutU32LE(b.data() + 18, width);
  paradox::PutU32LE(b.data() + 22, height);
  paradox::PutU16LE(b.data() + 26, 1);
  paradox::PutU16LE(b.data() + 28, 8);
  paradox::PutU32LE(b.data() + 34, row * height);
  paradox::PutU32LE(b.data() + 38, 2835);
  paradox::PutU32LE(b.data() + 42, 2835);
  paradox::PutU32LE(b.data() + 46, 256);
  for (int i = 0; i < 256; ++i) {  // blue, green, red, 0
    b[54 + 4 * i] = static_cast<char>(255 - i);
    b[54 + 4 * i + 1] = static_cast<char>((i * 3) & 0xFF);
    b[54 + 4 * i + 2] = static_cast<char>(i);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int cx = x - width / 2, cy = y - height / 2;
      bool ring = cx * cx + cy * cy < (width * width) / 9;
      b[pixels + y * row + x] = static_cast<char>(ring ? 200 : (x * 255) / width);
    }
  return b;
}

int RunMakeBmp(const Invocation& inv) {
  bool graphic = false;
  std::string path;
  for (const std::string& a : inv.args) {
    if (a == "--graphic") graphic = true;
    else if (a.size() > 1 && a[0] == '-') throw UsageError("unknown option " + a);
    else if (path.empty()) path = a;
    else throw UsageError("too many operands");
  }
  if (path.empty()) throw UsageError("FILE is needed");
  std::string bmp = MakeBmp(64, 48);
  if (graphic) bmp = paradox::WithGraphicHeader(bmp, paradox::kGraphicTypeBitmap);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  if (!out) throw ToolError("cannot write " + path);
  return kExitOk;
}

}  // namespace pdxtool
