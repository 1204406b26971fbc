// Pictures into and out of graphic fields: the chooser's filter and the
// focus after it, the question a very large picture asks, export in the
// format the name asks for, and the clipboard keys on a graphic cell.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>

#include "controls/db_image.h"
#include "controls/picture_clipboard.h"
#include "dataaccess/table.h"
#include "mainwindow/picture_store.h"
#include "mainwindow/value_actions.h"
#include "picture/picture_formats.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Press;
using ui_testing::WindowTest;

class PictureStore : public WindowTest {
 protected:
  QByteArray Value(const char* field) { return W().T->FieldByName(QString::fromUtf8(field))->AsBytes(); }
  QSize StoredSize(const char* field) { return PictureOfGraphicValue(Value(field)).size(); }
  TValueTarget Cell(int record, const char* field) {
    TValueTarget t;
    t.place = TValuePlace::Grid;
    t.table = W().T;
    t.record = record;
    t.field = QString::fromUtf8(field);
    t.widget = W().dbG;
    return t;
  }
  int Column(const QString& name) {
    for (int i = 0; i < W().dbG->ColumnCount(); ++i)
      if (W().dbG->Columns(i)->FieldName == name) return i;
    ADD_FAILURE() << "no column " << name.toStdString();
    return 0;
  }
};

TEST_F(PictureStore, ChooserListsEveryFormatItTakes) {
  const QString filter = W().od1->Filter;
  EXPECT_EQ(filter, PictureChooserFilter());
  const QStringList parts = filter.split('|');
  ASSERT_EQ(parts.size() % 2, 0);
  EXPECT_EQ(parts[0], QStringLiteral("All pictures"));
  const QStringList all = parts[1].split(';');
  for (const char* pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.gif"})
    EXPECT_TRUE(all.contains(QString::fromUtf8(pattern))) << pattern;
  // Each format with its own patterns, all of them among "All pictures".
  for (qsizetype i = 2; i + 3 < parts.size(); i += 2) {
    SCOPED_TRACE(parts[i].toStdString());
    EXPECT_FALSE(parts[i + 1].isEmpty());
    for (const QString& pattern : parts[i + 1].split(';')) EXPECT_TRUE(all.contains(pattern));
  }
  EXPECT_EQ(parts.mid(parts.size() - 2), (QStringList{"All files", "*"}));
}

TEST_F(PictureStore, FocusGoesBackToTheGridWhenTheChooserCloses) {
  REQUIRE_COPY(table, "rparadox/extdata/biolife.db");
  ShowWindow();
  ChooseTable(table);
  const std::string picture = WriteFile("new.bmp", ui_testing::BmpFile(9, 4));
  for (bool confirmed : {true, false}) {
    SCOPED_TRACE(confirmed);
    W().SelectEditorField(W().T->FieldDefs().Find(QStringLiteral("Graphic")));
    ASSERT_FALSE(W().DBI->isHidden());
    W().DBI->setFocus();
    ASSERT_TRUE(W().DBI->hasFocus());
    next_file_ = confirmed ? QString::fromStdString(picture) : QString();
    const int shown = choosers_shown_;
    ui_testing::Click(W().DBI, W().DBI->rect().center());
    EXPECT_EQ(choosers_shown_, shown + 1);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(QApplication::focusWidget(), W().dbG);
    const int row = W().T->RecNo();
    Press(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(W().T->RecNo(), row + 1);
  }
}

TEST_F(PictureStore, LargePictureAsksFirst) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  // 3000 × 2400 pixels: 20.6 MB (21,600,054 bytes) as a 24-bit BMP.
  const std::string large = WriteFile("large.png", ui_testing::PngFile(3000, 2400));
  const std::string small = WriteFile("small.png", ui_testing::PngFile(30, 24));
  struct Case {
    const char* what;
    std::string file;
    int answer;
    bool asked;
    QSize stored;  // empty: nothing stored
  };
  const Case kCases[] = {
      {"scaled", large, 0, true, QSize(2000, 1600)},
      {"full size", large, 1, true, QSize(3000, 2400)},
      {"cancelled", large, -1, true, QSize()},
      {"small: not asked", small, -1, false, QSize(30, 24)},
  };
  for (bool imported : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.what) + (imported ? ", imported" : ", chosen"));
      ChooseTable(table);
      const QByteArray before = Value("Graph");
      choice_questions_.clear();
      choice_ = c.answer;
      if (imported)
        ImportFileFrom(Cell(0, "Graph"), QString::fromStdString(c.file));
      else
        ChoosePicture(c.file);
      EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
      ASSERT_EQ(choice_questions_.size(), c.asked ? 1u : 0u);
      if (c.asked) {
        EXPECT_TRUE(choice_questions_[0].startsWith("This picture takes 20.6 MB as a bitmap (3000 × 2400 pixels)"));
      }
      EXPECT_EQ(W().T->State(), dsBrowse);
      if (c.stored.isEmpty()) {
        EXPECT_EQ(Value("Graph"), before);
      } else {
        EXPECT_EQ(StoredSize("Graph"), c.stored);
      }
    }
  }
}

TEST_F(PictureStore, ExportWritesTheFormatItsNameAsks) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  ChooseTable(table);
  const QByteArray value = Value("Graph");
  const QImage picture = PictureOfGraphicValue(value);
  ASSERT_FALSE(picture.isNull());
  struct Case {
    const char* name;
    QByteArray magic;
    const char* format;
  };
  const Case kCases[] = {
      {"out.png", QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG"},
      {"out.JPG", QByteArray("\xFF\xD8\xFF", 3), "JPEG"},
      {"out.jpeg", QByteArray("\xFF\xD8\xFF", 3), "JPEG"},
      {"out.bmp", QByteArray("BM"), "BMP"},
      {"out.pic", QByteArray("BM"), "BMP"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    next_file_ = QString::fromStdString(dir_.File(c.name));
    ExportValue(Cell(0, "Graph"));
    EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
    EXPECT_TRUE(last_filter_.startsWith("Bitmap pictures|*.bmp|PNG pictures|*.png|JPEG pictures|*.jpg;*.jpeg|"))
        << last_filter_.toStdString();
    const QByteArray written = QByteArray::fromStdString(testing_support::ReadFileBytes(dir_.File(c.name)));
    EXPECT_TRUE(written.startsWith(c.magic));
    const QImage back = QImage::fromData(written, c.format);
    EXPECT_EQ(back.size(), picture.size());
    if (QByteArray(c.format) == "BMP") {
      EXPECT_EQ(written, value.mid(8));
    }
    if (QByteArray(c.format) == "PNG") {
      EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
    }
  }
}

TEST_F(PictureStore, ClipboardKeysOnAGraphicCell) {
  REQUIRE_COPY(table, "rparadox/extdata/biolife.db");
  ShowWindow();
  ChooseTable(table);
  const int graphic = Column(QStringLiteral("Graphic"));
  ClickCell(2, graphic);
  W().dbG->setFocus();
  QApplication::clipboard()->clear();
  Press(W().dbG, Qt::Key_C, QString(), Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  EXPECT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), StoredSize("Graphic"));

  QImage pasted(7, 5, QImage::Format_RGB32);
  pasted.fill(Qt::green);
  QApplication::clipboard()->setImage(pasted);
  ClickCell(3, graphic);
  Press(W().dbG, Qt::Key_V, QString(), Qt::ControlModifier);
  EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
  EXPECT_EQ(W().T->State(), dsBrowse);  // stored at once
  EXPECT_EQ(W().T->RecNo(), 3);
  EXPECT_EQ(StoredSize("Graphic"), QSize(7, 5));
  EXPECT_EQ(PictureOfGraphicValue(Value("Graphic")).pixel(0, 0), QColor(Qt::green).rgb());

  // A large clipboard picture asks as a chosen one does.
  QImage large(3000, 2400, QImage::Format_RGB32);
  large.fill(Qt::blue);
  QApplication::clipboard()->setImage(large);
  choice_ = 0;
  Press(W().dbG, Qt::Key_Insert, QString(), Qt::ShiftModifier);
  EXPECT_EQ(choice_questions_.size(), 1u);
  EXPECT_EQ(StoredSize("Graphic"), QSize(2000, 1600));

  // Another cell keeps the grid's own copy: no picture.
  ClickCell(3, 0);
  QApplication::clipboard()->clear();
  Press(W().dbG, Qt::Key_C, QString(), Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->image().isNull());
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
