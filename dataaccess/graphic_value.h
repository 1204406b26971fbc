// Graphic (G) values: an 8-byte graphic header (u16 count = 1, u16 type =
// 0x0100, u32 size of what follows, little-endian) and a Windows BMP file.
// Values that other programs wrote without the header are a bare BMP file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The BMP part: the bytes after the header when the value is longer than 7
// bytes, its count is 1, its type 0x0100 and its size + 8 equals its length;
// otherwise the whole value.
std::string_view GraphicBmpPart(std::string_view value);

// The value to store for a BMP file: the graphic header, then the file.
std::string WithGraphicHeader(std::string_view bmp);

// Width and height from the headers of a BMP file; false when it is not one.
bool BmpSize(std::string_view bmp, int* width, int* height);
