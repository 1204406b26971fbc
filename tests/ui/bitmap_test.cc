#include <gtest/gtest.h>

#include <stdexcept>

#include <zlib.h>

#include "picture/bitmap.h"
#include "paradox/coding.h"
#include "tests/ui/window_fixture.h"

namespace {

std::string LoadError(const QByteArray& bytes) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromBytes(bytes);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// `png` with its header claiming another size (its checksum made to match).
QByteArray PngClaiming(QByteArray png, quint32 width, quint32 height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);  // type + data
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

TEST(Bitmap, LoadRules) {
  ui_testing::QtApp();
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* error;
  };
  const QByteArray bmp = ui_testing::BmpFile(3, 2);
  const QByteArray png = ui_testing::PngFile(64, 48);
  const Case kCases[] = {
      {"bmp", bmp, ""},
      {"empty file", QByteArray(), ""},
      {"png", ui_testing::PngFile(3, 2), ""},
      {"text", QByteArray("this is no picture at all"), "Bitmap image is not valid"},
      {"shorter than the file header", QByteArray("BM\x10\x00", 4), "Stream read error"},
      {"one byte", QByteArray("X"), "Stream read error"},
      {"BM with a broken bitmap", QByteArray("BM") + QByteArray(40, '\xff'), "Bitmap image is not valid"},
      // The formats Qt's readers judge alone.
      {"png cut in half", png.left(png.size() / 2), "Picture file is damaged: the PNG data cannot be read ("},
      {"png of 30000 x 20000", PngClaiming(png, 30000, 20000),
       "Picture is too large to decode: 30000 x 20000 pixels need 2289 MB, more than 256 MB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string error = LoadError(c.bytes);
    if (*c.error == '\0') EXPECT_EQ(error, "");
    else EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(Bitmap, GraphicValueIsHeaderThenTheFileUnchanged) {
  ui_testing::QtApp();
  const QByteArray bmp = ui_testing::BmpFile(5, 4);
  TBitmap bitmap;
  bitmap.LoadFromBytes(bmp);
  EXPECT_EQ(bitmap.Image().size(), QSize(5, 4));
  const QByteArray value = bitmap.GraphicValue();
  ASSERT_EQ(value.size(), bmp.size() + 8);
  const quint32 n = static_cast<quint32>(bmp.size());
  const QByteArray header("\x01\x00\x00\x01", 4);
  EXPECT_EQ(value.left(4), header);
  EXPECT_EQ(paradox::GetU32LE(value.constData() + 4), n);
  EXPECT_EQ(value.mid(8), bmp);

  TBitmap empty;
  empty.LoadFromBytes(QByteArray());
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(empty.GraphicValue().isEmpty());
}

TEST(Bitmap, OtherPictureFormatsBecomeA24BitBmp) {
  ui_testing::QtApp();
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  image.setPixel(0, 0, qRgba(0, 0, 255, 255));
  image.setPixel(1, 0, qRgba(0, 0, 0, 128));
  for (const char* format : {"PNG", "GIF", "JPEG"}) {
    SCOPED_TRACE(format);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) continue;  // no writer for it here
    TBitmap bitmap;
    bitmap.LoadFromBytes(file);
    ASSERT_TRUE(bitmap.Bytes().startsWith("BM"));
    EXPECT_EQ(paradox::GetU16LE(bitmap.Bytes().constData() + 28), 24u);  // bits per pixel
    EXPECT_EQ(bitmap.Image().size(), QSize(4, 3));
    if (QByteArray(format) == "PNG") {
      // Transparent parts are laid over white; opaque ones keep their colour.
      EXPECT_EQ(bitmap.Image().pixel(3, 2), qRgb(255, 255, 255));
      EXPECT_EQ(bitmap.Image().pixel(0, 0), qRgb(0, 0, 255));
      EXPECT_EQ(bitmap.Image().pixel(1, 0), qRgb(127, 127, 127));
    }
  }
}

TEST(Bitmap, MissingFileIsAnError) {
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromFile(QStringLiteral("/nonexistent/picture.bmp")), std::runtime_error);
}

}  // namespace
