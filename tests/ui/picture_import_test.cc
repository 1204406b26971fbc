#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "controls/db_image.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "paradox/graphic_header.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

QByteArray GraphicValueOf(const QByteArray& bmp) {
  const std::string v =
      paradox::WithGraphicHeader(std::string_view(bmp.constData(), bmp.size()), paradox::kGraphicTypeBitmap);
  return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

class PictureImport : public WindowTest {
 protected:
  QByteArray Graph() { return W().T->FieldByName(QStringLiteral("Graph"))->AsBytes(); }
};

TEST_F(PictureImport, StoresHeaderAndFileAndPostsAtOnce) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  const QByteArray bmp = ui_testing::BmpFile(7, 5);
  ChooseTable(table);
  ChoosePicture(WriteFile("new.bmp", bmp));
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(Graph(), GraphicValueOf(bmp));
  EXPECT_EQ(W().DBI->Picture().size(), QSize(7, 5));

  // Stored in the file: a fresh window reads it back.
  form_ = std::make_unique<TfMain>();
  ChooseTable(table);
  EXPECT_EQ(Graph(), GraphicValueOf(bmp));
}

TEST_F(PictureImport, NewPictureShowsAfterMovingAwayAndBack) {
  REQUIRE_COPY(table, "rparadox/extdata/biolife.db");
  ChooseTable(table);
  W().SelectEditorField(W().T->FieldDefs().Find(QStringLiteral("Graphic")));
  W().T->MoveTo(2);
  ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(9, 4)));
  W().T->MoveTo(3);
  EXPECT_NE(W().DBI->Picture().size(), QSize(9, 4));
  W().T->MoveTo(2);
  EXPECT_EQ(W().DBI->Picture().size(), QSize(9, 4));
  EXPECT_EQ(W().T->RecordCount(), 28);
}

TEST_F(PictureImport, FailuresShowTheirTextAndLeaveTheRecord) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  const std::string text = WriteFile("notes.bmp", QByteArray("not a bitmap at all"));
  const std::string short_file = WriteFile("short.bmp", QByteArray("BM\x01\x02", 4));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImage::fromData(ui_testing::PngFile(200, 100)).save(&buffer, "JPEG"));
  const std::string cut_jpeg = WriteFile("cut.jpg", jpeg.left(300));
  QByteArray far_bmp = ui_testing::BmpFile(4, 4);
  far_bmp[13] = '\x80';  // the pixels 2 GB in
  const std::string damaged_bmp = WriteFile("far.bmp", far_bmp);
  struct Case {
    std::string file;
    const char* error;  // what the box says, or how it starts
  };
  const Case kCases[] = {
      {text, "Bitmap image is not valid."},
      {short_file, "Stream read error."},
      {cut_jpeg, "Picture file is damaged: the JPEG data is cut or corrupt ("},
      {damaged_bmp, "Picture file is damaged: the BMP's pixels start at byte 2147483702, outside its 102 bytes."},
  };
  ChooseTable(table);
  const QByteArray before = Graph();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    errors_.clear();
    ChoosePicture(c.file);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].title, QStringLiteral("Lorvane"));
    EXPECT_TRUE(errors_[0].text.startsWith(QString::fromUtf8(c.error))) << errors_[0].text.toStdString();
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(Graph(), before);
  }
}

TEST_F(PictureImport, PngOfferedByTheChooserIsStoredAsABmp) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  ChooseTable(table);
  ChoosePicture(WriteFile("picture.png", ui_testing::PngFile(6, 4)));
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  EXPECT_EQ(W().T->State(), dsBrowse);
  const QByteArray value = Graph();
  EXPECT_EQ(value.left(4), QByteArray("\x01\x00\x00\x01", 4));
  EXPECT_EQ(value.mid(8, 2), QByteArray("BM"));
  EXPECT_EQ(GraphicValueOf(value.mid(8)), value);
  EXPECT_EQ(W().DBI->Picture().size(), QSize(6, 4));
  EXPECT_EQ(W().DBI->Picture().pixel(0, 0), QColor(Qt::blue).rgb());
}

TEST_F(PictureImport, ClosedTableAfterAFailedOpen) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  ChooseTable(table);
  ChooseTable(dir_.File("nosuch.db"));
  ASSERT_FALSE(W().DBI->isHidden());
  ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(2, 2)));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, QStringLiteral("Cannot perform this operation on a closed dataset."));
}

TEST_F(PictureImport, PictureViewBoundToNoFieldLeavesTheRecordAsItWas) {
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  REQUIRE_COPY(ole, "paradoxdriver/fields/ole.db");
  ChooseTable(graphic);
  ChooseTable(ole);  // opens, but has no BLOB field: the picture view stays visible, unbound
  ASSERT_TRUE(W().T->Active());
  ASSERT_FALSE(W().DBI->isHidden());
  ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(2, 2)));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, QStringLiteral("No graphic field is selected."));
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(W().T->RecordCount(), 1);
}

TEST_F(PictureImport, WriteProtectedTableRefusesTheEdit) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  WriteProtect(table);
  ChooseTable(table);
  ASSERT_TRUE(W().T->Active());
  ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(2, 2)));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, QStringLiteral("Cannot modify a read-only dataset."));
}

TEST_F(PictureImport, TableWithNoRecordsLeftGetsANewRecord) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  const QByteArray bmp = ui_testing::BmpFile(3, 3);
  ChooseTable(table);
  W().T->Delete();
  ASSERT_EQ(W().T->RecordCount(), 0);
  ChoosePicture(WriteFile("new.bmp", bmp));
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  EXPECT_EQ(W().T->RecordCount(), 1);
  EXPECT_EQ(Graph(), GraphicValueOf(bmp));
}

}  // namespace
