#include "tests/picture/picture_files.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

namespace picture_testing {

std::string JpegFile(int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<unsigned char>(x * 7 + y);
      row[x * 3 + 1] = static_cast<unsigned char>(y * 5);
      row[x * 3 + 2] = static_cast<unsigned char>((x ^ y) * 3);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return file;
}

namespace {

int Write(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
  return n;
}

}  // namespace

std::string GifFile(int width, int height) {
  std::string file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, Write, &error);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i) colors[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), 0};
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = static_cast<GifPixelType>((x * 13 + y * 7) ^ (x * y));
    EGifPutLine(gif, row.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return file;
}

std::string BmpFile(int width, int height) {
  const uint32_t row = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  const uint32_t size = 54 + row * static_cast<uint32_t>(height);
  std::string file(size, '\0');
  file[0] = 'B';
  file[1] = 'M';
  file = Patched(file, 2, size);
  file = Patched(file, 10, 54);
  file = Patched(file, 14, 40);
  file = Patched(file, 18, static_cast<uint32_t>(width));
  file = Patched(file, 22, static_cast<uint32_t>(height));
  file = Patched(file, 26, 1 | (24u << 16));  // planes, bits per pixel
  for (uint32_t i = 54; i < size; ++i) file[i] = static_cast<char>(i * 31);
  return file;
}

std::string Patched(std::string file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return file;
}

}  // namespace picture_testing
