#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/db_image.h"
#include "dataaccess/data_source.h"
#include "paradox/graphic_header.h"
#include "picture/bmp_encoder.h"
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

std::string WithBitmapHeader(const std::string& bmp) {
  return paradox::WithGraphicHeader(bmp, paradox::kGraphicTypeBitmap);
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
  Bind({WithBitmapHeader(StoredBmp(red)), StoredBmp(Filled(10, 6, Qt::green))});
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
  Bind({WithBitmapHeader(StoredBmp(Filled(4, 4, Qt::red)))});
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

// --- Fit, zoom, scroll bars, tooltip ---

TEST_F(ImageTest, FitToWindowKeepsTheAspectRatioAndShowsALargePictureWhole) {
  QByteArray big_bmp;
  QBuffer buffer(&big_bmp);
  buffer.open(QIODevice::WriteOnly);
  Filled(3000, 2000, Qt::green).save(&buffer, "BMP");
  const std::string big = WithBitmapHeader(big_bmp.toStdString());
  Bind({big, WithBitmapHeader(StoredBmp(Filled(40, 80, Qt::red)))});
  image_.show();  // resizing a shown view lays it out at once
  image_.resize(800, 600);
  // Natural size: larger than the view, so it scrolls both ways.
  EXPECT_EQ(image_.PictureRect().size(), QSize(3000, 2000));
  EXPECT_FALSE(image_.HorizontalScrollBar()->isHidden());
  EXPECT_FALSE(image_.VerticalScrollBar()->isHidden());
  EXPECT_EQ(image_.HorizontalScrollBar()->maximum(),
            3000 - (800 - image_.VerticalScrollBar()->width()));
  EXPECT_EQ(image_.toolTip(), QString::fromUtf8("3000 × 2000 pixels, %1 bytes")
                                  .arg(QLocale(QLocale::English).toString(qlonglong(big.size()))));

  image_.SetFitToWindow(true);  // one step
  EXPECT_EQ(image_.PictureRect(), QRect(0, 33, 800, 533));
  EXPECT_TRUE(image_.rect().contains(image_.PictureRect()));
  EXPECT_TRUE(image_.HorizontalScrollBar()->isHidden());
  EXPECT_TRUE(image_.VerticalScrollBar()->isHidden());
  EXPECT_TRUE(image_.toolTip().endsWith(", shown at 27%"));
  image_.resize(300, 600);
  EXPECT_EQ(image_.PictureRect(), QRect(0, 200, 300, 200));

  // The choice stays on the next record: a tall small picture fills the height.
  table_.MoveTo(1);
  EXPECT_TRUE(image_.FitToWindow());
  EXPECT_EQ(image_.PictureRect(), QRect(0, 0, 300, 600));
  image_.SetFitToWindow(false);
  EXPECT_EQ(image_.PictureRect(), QRect(130, 260, 40, 80));
}

TEST_F(ImageTest, ZoomKeysAndWheel) {
  Bind({WithBitmapHeader(StoredBmp(Filled(100, 50, Qt::red)))});
  image_.resize(400, 300);
  Key(Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.25);
  Key(Qt::Key_Equal, Qt::ControlModifier);  // the + key without Shift
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.5625);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 0.8);
  EXPECT_EQ(image_.PictureRect().size(), QSize(80, 40));
  Key(Qt::Key_0, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.0);

  auto wheel = [this](int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&image_, &event);
  };
  wheel(120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.25);
  wheel(-120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.0);
  wheel(-120, Qt::NoModifier);  // no scroll bars: no zoom either
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.0);

  // A fine-grained wheel (touchpad, free-spinning wheel) sends parts of a
  // notch: eight eighths zoom one step and scroll as far as one notch.
  for (int i = 0; i < 8; ++i) wheel(15, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(image_.Scale(), 1.25);
  image_.show();  // resizing a shown view lays it out at once
  image_.resize(100, 60);  // 125 by 62 shown: the view scrolls
  ASSERT_FALSE(image_.VerticalScrollBar()->isHidden());
  ASSERT_GT(image_.VerticalScrollBar()->maximum(), 0);
  wheel(-120, Qt::NoModifier);
  const int notch = image_.VerticalScrollBar()->value();
  EXPECT_GT(notch, 0);
  image_.VerticalScrollBar()->setValue(0);
  for (int i = 0; i < 8; ++i) wheel(-15, Qt::NoModifier);
  EXPECT_EQ(image_.VerticalScrollBar()->value(), notch);
  Key(Qt::Key_0, Qt::ControlModifier);
  image_.resize(400, 300);

  // Zooming from the fitted size starts from the size shown.
  image_.SetFitToWindow(true);
  EXPECT_DOUBLE_EQ(image_.Scale(), 4.0);
  Key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_FALSE(image_.FitToWindow());
  EXPECT_DOUBLE_EQ(image_.Scale(), 3.2);
  EXPECT_TRUE(image_.HorizontalScrollBar()->isHidden());  // 320 by 160 fits 400 by 300
}

}  // namespace
