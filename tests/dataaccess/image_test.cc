#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/bmp_encoder.h"
#include "controls/db_image.h"
#include "dataaccess/data_source.h"
#include "dataaccess/graphic_value.h"
#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::Bytes;
using testing_support::TempDir;

namespace {

QImage Filled(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

std::string StoredBmp(const QImage& image) {
  const QByteArray bmp = EncodeBmp24(image);
  return std::string(bmp.constData(), static_cast<size_t>(bmp.size()));
}

class ImageTest : public ::testing::Test {
 protected:
  // A graphic table holding `values` (empty: no records).
  void Bind(const std::vector<std::string>& values) {
    const std::string path =
        dataaccess_test::MakeMemoTable(dir_.path(), 1252, values, paradox::FieldType::kGraphic);
    table_.SetTableName(QString::fromStdString(path));
    table_.Open();
    source_.SetDataSet(&table_);
    image_.SetDataSource(&source_);
    image_.SetDataField("Note");
  }
  void Key(int key, Qt::KeyboardModifiers mods) {
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(&image_, &event);
  }

  TempDir dir_;
  TTable table_;
  TDataSource source_;
  TDBImage image_;
};

TEST_F(ImageTest, ShowsTheSamplePicturesOfEachRecord) {
  COPY_SAMPLE(path, dir_, "rparadox/extdata/biolife.db");
  table_.SetTableName(QString::fromStdString(path));
  table_.Open();
  source_.SetDataSet(&table_);
  image_.SetDataSource(&source_);
  image_.SetDataField("Graphic");
  EXPECT_EQ(image_.Picture().size(), QSize(250, 150));
  const QImage first = image_.Picture();
  table_.MoveTo(1);
  EXPECT_EQ(image_.Picture().size(), QSize(250, 150));
  EXPECT_NE(image_.Picture(), first);
  image_.SetDataField("");
  EXPECT_TRUE(image_.Picture().isNull());
}

TEST_F(ImageTest, PictureIsCentredAtNaturalSizeWithOrWithoutTheHeader) {
  const QImage red = Filled(10, 6, Qt::red);
  Bind({WithGraphicHeader(StoredBmp(red)), StoredBmp(Filled(10, 6, Qt::green))});
  image_.resize(100, 60);
  QImage shot = image_.grab().toImage();
  EXPECT_EQ(shot.pixelColor(45, 27), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(54, 32), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(44, 27), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(55, 32), QColor(Qt::red));

  table_.Next();  // a bare BMP, as other programs may write it
  EXPECT_EQ(image_.Picture().size(), QSize(10, 6));
  shot = image_.grab().toImage();
  EXPECT_EQ(shot.pixelColor(50, 30), QColor(Qt::green));
}

TEST_F(ImageTest, PasteStoresA24BitBmpWithTheGraphicHeaderEvenInAnEmptyTable) {
  Bind({});
  ASSERT_EQ(table_.RecordCount(), 0);
  QApplication::clipboard()->setImage(Filled(7, 3, Qt::blue));
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(table_.State(), dsInsert);
  EXPECT_EQ(image_.Picture().size(), QSize(7, 3));
  table_.Post();
  ASSERT_EQ(table_.RecordCount(), 1);

  table_.Close();
  table_.Open();
  const QByteArray value = table_.FieldByName("Note")->AsBytes();
  ASSERT_GT(value.size(), 8 + 54);
  EXPECT_EQ(value.left(4), QByteArray("\x01\x00\x00\x01", 4));
  const QByteArray bmp = TDBImage::BmpBytes(value);
  EXPECT_EQ(bmp.size() + 8, value.size());
  EXPECT_EQ(bmp.left(2), "BM");
  EXPECT_EQ(bmp[14], 40);   // info header size
  EXPECT_EQ(bmp[28], 24);   // bits per pixel
  EXPECT_EQ(bmp[30], 0);    // BI_RGB
  EXPECT_EQ(image_.Picture().pixelColor(3, 1), QColor(Qt::blue));
}

TEST_F(ImageTest, CopyAndCut) {
  Bind({WithGraphicHeader(StoredBmp(Filled(4, 4, Qt::red)))});
  QApplication::clipboard()->clear();
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4, 4));
  EXPECT_EQ(table_.State(), dsBrowse);

  QApplication::clipboard()->clear();
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(4, 4));
  EXPECT_TRUE(table_.FieldByName("Note")->IsNull());
  EXPECT_TRUE(image_.Picture().isNull());
  table_.Cancel();
  EXPECT_EQ(image_.Picture().size(), QSize(4, 4));
}

TEST_F(ImageTest, ClickIsALeftButtonRelease) {
  Bind({});
  int clicks = 0;
  image_.OnClick = [&] { ++clicks; };
  image_.resize(50, 50);
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&image_, &release);
  }
  EXPECT_EQ(clicks, 1);
}

}  // namespace
