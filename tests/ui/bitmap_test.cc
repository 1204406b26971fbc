#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/bitmap.h"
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

TEST(Bitmap, LoadRules) {
  ui_testing::QtApp();
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* error;
  };
  const QByteArray bmp = ui_testing::BmpFile(3, 2);
  const Case kCases[] = {
      {"bmp", bmp, ""},
      {"empty file", QByteArray(), ""},
      {"png", ui_testing::PngFile(3, 2), "Bitmap image is not valid"},
      {"text", QByteArray("this is no picture at all"), "Bitmap image is not valid"},
      {"shorter than the file header", QByteArray("BM\x10\x00", 4), "Stream read error"},
      {"one byte", QByteArray("X"), "Stream read error"},
      {"BM with a broken bitmap", QByteArray("BM") + QByteArray(40, '\xff'), "Bitmap image is not valid"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadError(c.bytes), c.error);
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

TEST(Bitmap, MissingFileIsAnError) {
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromFile(QStringLiteral("/nonexistent/picture.bmp")), std::runtime_error);
}

}  // namespace
