// The hex view: its dump lines, and byte-exact editing of binary and bytes
// values through the data source.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/db_hex_view.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::Bytes;
using testing_support::TempDir;

namespace {

std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  return all;
}

class HexViewTest : public ::testing::Test {
 protected:
  void Bind(const std::vector<std::string>& values, paradox::FieldType type) {
    path_ = dataaccess_test::MakeMemoTable(dir_.path(), 1252, values, type);
    table_.SetTableName(QString::fromStdString(path_));
    table_.Open();
    source_.SetDataSet(&table_);
    view_.SetDataSource(&source_);
    view_.SetDataField("Note");
  }
  void Type(const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(&view_, &press);
    }
  }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view_, &press);
  }
  // The value as stored: the table closed and read again.
  std::string Stored(int record) {
    table_.Close();
    table_.Open();
    table_.MoveTo(record);
    return table_.FieldByName("Note")->AsBytes().toStdString();
  }

  TempDir dir_;
  std::string path_;
  TTable table_;
  TDataSource source_;
  TDBHexView view_;
};

TEST(HexViewLines, OffsetHexAndCharacters) {
  THexView view;
  view.SetBytes(QByteArray("ABCDEFGHIJKLMNOP\x00\x7f\xffz", 20));
  EXPECT_EQ(view.LineCount(), 2);
  EXPECT_EQ(view.LineText(0),
            "00000000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABCDEFGHIJKLMNOP");
  EXPECT_EQ(view.LineText(1),
            "00000010  00 7F FF 7A                                       ...z");
  view.SetBytes(QByteArray());
  EXPECT_EQ(view.LineText(0), "00000000");
}

// Fonts whose characters are a fraction of a pixel wide: a click on what is
// drawn must pick that byte, in both columns, for the edit to land there.
TEST(HexViewLines, AClickPicksTheByteDrawnThere) {
  for (int pixels : {11, 12, 13, 15, 17}) {
    SCOPED_TRACE(pixels);
    THexView view;
    QFont font = view.font();
    font.setPixelSize(pixels);
    view.setFont(font);
    view.resize(1200, 100);
    // Blanks but the last byte: its character is the line's last ink, its
    // hex pair's last digit the ink before that.
    QByteArray bytes(16, ' ');
    bytes[15] = '#';
    view.SetBytes(bytes);
    const QImage shot = view.viewport()->grab().toImage();
    const int y = QFontMetrics(font).height() / 2;
    std::vector<std::pair<int, int>> inked;  // runs of columns with ink, [first, last]
    for (int x = 0; x < shot.width(); ++x) {
      bool ink = false;
      for (int dy = 0; dy < QFontMetrics(font).height() && !ink; ++dy) ink = qGray(shot.pixel(x, dy)) < 128;
      if (!ink) continue;
      if (!inked.empty() && inked.back().second == x - 1) {
        inked.back().second = x;
      } else {
        inked.push_back({x, x});
      }
    }
    ASSERT_GE(inked.size(), 2u);
    const std::pair<int, int> character = inked.back(), digit = inked[inked.size() - 2];
    for (const auto& [run, chars] : {std::pair{character, true}, std::pair{digit, false}}) {
      view.SetCursor(0);
      QMouseEvent press(QEvent::MouseButtonPress, QPointF((run.first + run.second) / 2.0, y), QPointF(),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view.viewport(), &press);
      EXPECT_EQ(view.CursorOffset(), 15) << (chars ? "character column" : "hex column");
      EXPECT_EQ(view.InCharacterColumn(), chars);
    }
  }
}

TEST_F(HexViewTest, ShowsEveryByteValueAndLeavesItUnchanged) {
  Bind({AllBytes()}, paradox::FieldType::kBinary);
  EXPECT_EQ(view_.Bytes(), Bytes(AllBytes()));
  EXPECT_FALSE(view_.IsReadOnly());
  EXPECT_TRUE(view_.LineText(15).startsWith("000000F0  F0 F1 F2 F3 F4 F5 F6 F7  F8 F9 FA FB FC FD FE FF"));
  for (int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Tab, Qt::Key_Home})
    Key(key);
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(HexViewTest, TypedHexDigitsStoreEveryByteValueExactly) {
  Bind({"x"}, paradox::FieldType::kBinary);
  Key(Qt::Key_Delete);  // the one byte goes: an empty value to type into
  EXPECT_EQ(table_.State(), dsEdit);
  QString digits;
  for (int b = 0; b < 256; ++b) digits += QString("%1").arg(b, 2, 16, QChar('0'));
  Type(digits.left(256));
  Type(digits.mid(256).toUpper());  // either letter case
  EXPECT_EQ(view_.Bytes(), Bytes(AllBytes()));
  table_.Post();
  EXPECT_EQ(Stored(0), AllBytes());

  // Overwriting in the character column and in the middle of a byte.
  view_.SetCursor(1, true);
  Type("AB");
  view_.SetCursor(255);
  Type("0");
  table_.Post();
  std::string expected = AllBytes();
  expected[1] = 'A';
  expected[2] = 'B';
  expected[255] = '\x0F';
  EXPECT_EQ(Stored(0), expected);
}

TEST_F(HexViewTest, InsertAndDeleteChangeTheLengthOfBinaryValues) {
  Bind({"abc"}, paradox::FieldType::kBinary);
  view_.SetCursor(1);
  Key(Qt::Key_Insert);
  Type("7e");
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  table_.Post();
  EXPECT_EQ(Stored(0), "a~b");  // End goes past the last byte; Backspace takes it
  view_.SetCursor(0);
  Key(Qt::Key_Delete);
  table_.Post();
  EXPECT_EQ(Stored(0), "~b");
}

TEST_F(HexViewTest, EscDropsTheEditAndShowsTheStoredBytes) {
  Bind({"abc"}, paradox::FieldType::kBinary);
  Type("7e7e");
  Key(Qt::Key_Delete);
  EXPECT_EQ(view_.Bytes(), QByteArray("~~"));
  Key(Qt::Key_Escape);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(view_.Bytes(), QByteArray("abc"));
  EXPECT_EQ(Stored(0), "abc");
}

TEST_F(HexViewTest, BytesFieldsKeepTheirWidth) {
  const std::string value = std::string("\x01\x02", 2) + std::string(18, '\0');
  Bind({value}, paradox::FieldType::kBytes);
  ASSERT_EQ(view_.Bytes().size(), 20);
  view_.SetCursor(19);
  Type("ffee");  // the last byte takes "ff"; nothing grows past the width
  Key(Qt::Key_Delete);
  Key(Qt::Key_Insert);
  EXPECT_EQ(view_.Bytes().size(), 20);
  table_.Post();
  std::string expected = value;
  expected[19] = '\xEE';
  EXPECT_EQ(Stored(0), expected);
}

TEST(HexViewOle, OleValuesAreShownNotEdited) {
  TempDir dir;
  const std::string sample = testing_support::SamplePath("paradoxdriver/fields/ole.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  const std::string path = testing_support::CopyTable(sample, dir.path());
  TTable table;
  table.SetTableName(QString::fromStdString(path));
  table.Open();
  TDataSource source;
  source.SetDataSet(&table);
  TDBHexView view;
  view.SetDataSource(&source);
  view.SetDataField("OLE");
  EXPECT_EQ(view.Bytes().size(), 365928);
  EXPECT_TRUE(view.IsReadOnly());
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "f");
  QApplication::sendEvent(&view, &press);
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(view.Bytes().left(4), QByteArray("\x01\x00\x00\x02", 4));
}

}  // namespace
