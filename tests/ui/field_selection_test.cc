#include <gtest/gtest.h>

#include <QHeaderView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>

#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "controls/event.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

constexpr TColor kBlue = 0xFF8000;

// What the editor panel shows after the field selection rule ran.
struct Panel {
  const char* memo_field;     // nullptr: memo editor hidden
  const char* picture_field;  // nullptr: picture view hidden
  const char* caption;
  const char* hint;
};

void ExpectPanel(TfMain& w, const Panel& p) {
  EXPECT_EQ(!w.dbM->isHidden(), p.memo_field != nullptr);
  EXPECT_EQ(!w.DBI->isHidden(), p.picture_field != nullptr);
  if (p.memo_field) EXPECT_EQ(w.dbM->DataField(), QString::fromUtf8(p.memo_field));
  else EXPECT_TRUE(w.dbM->DataField().isEmpty());
  if (p.picture_field) { EXPECT_EQ(w.DBI->DataField(), QString::fromUtf8(p.picture_field)); }
  EXPECT_EQ(w.pMemo->Caption(), QString::fromUtf8(p.caption));
  EXPECT_EQ(w.pMemo->Hint(), QString::fromUtf8(p.hint));
  EXPECT_EQ(w.pMemo->toolTip(), QString::fromUtf8(p.hint));
  EXPECT_FALSE(w.dbG->isHidden());
}

int ColumnOf(TfMain& w, const QString& name) {
  for (int i = 0; i < w.dbG->ColumnCount(); ++i)
    if (w.dbG->Columns(i)->FieldName == name) return i;
  return -1;
}

// testtab: ID(+) ALPHA(A) ... BINARY(Y) BYTES(B) MEMO(M); biolife adds G.
TEST_F(WindowTest, CellClickAndKeyUpApplyTheRuleForEachKindOfField) {
  REQUIRE_COPY(testtab, "paradox-reader/data/testtab.DB");
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  struct Case {
    const std::string* table;
    const char* column;
    Panel panel;
  };
  const Case kCases[] = {
      {&testtab, "MEMO", {"MEMO", nullptr, "MEMO", "Text memo field"}},
      {&testtab, "BYTES", {"BYTES", nullptr, "BYTES", "Binary Large OBject field"}},
      {&testtab, "BINARY", {"BINARY", nullptr, "BINARY", "Fixed number of bytes (binary storage)"}},
      {&testtab, "ALPHA", {nullptr, nullptr, "", ""}},
      {&testtab, "TIMESTAMP", {nullptr, nullptr, "", ""}},
      {&biolife, "Graphic", {nullptr, "Graphic", "Graphic", "Bitmap field"}},
      {&biolife, "Notes", {"Notes", nullptr, "Notes", "Text memo field"}},
      {&biolife, "Category", {nullptr, nullptr, "", ""}},
  };
  for (bool by_key : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.column) + (by_key ? " by key" : " by click"));
      if (W().T->TableName() != QString::fromStdString(*c.table)) ChooseTable(*c.table);
      const int column = ColumnOf(W(), QString::fromUtf8(c.column));
      ASSERT_GE(column, 0);
      if (by_key) {
        W().dbG->setCurrentIndex(W().dbG->model()->index(0, column));
        W().dbGKeyUp(Qt::Key_Tab, Qt::NoModifier);
      } else {
        W().dbGCellClick(W().dbG->Columns(column));
      }
      ExpectPanel(W(), c.panel);
    }
  }
}

void Send(QWidget* w, QEvent::Type type, const QPoint& pos) {
  QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void Click(QWidget* w, const QPoint& pos) {
  Send(w, QEvent::MouseButtonPress, pos);
  Send(w, QEvent::MouseButtonRelease, pos);
}

void PressTab(QWidget* w) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The grid's own events reach the handlers: a cell click, a click on a
// title (which changes nothing), and Tab from the memo to the graphic column.
TEST_F(WindowTest, GridEventsDriveTheEditorPanel) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  W().resize(1200, 700);
  W().show();
  ChooseTable(biolife);
  QApplication::processEvents();
  TDBGrid& grid = *W().dbG;
  const int category = ColumnOf(W(), "Category");
  const int notes = ColumnOf(W(), "Notes");
  const int graphic = ColumnOf(W(), "Graphic");
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.setColumnWidth(i, 60);

  Click(grid.viewport(), grid.visualRect(grid.model()->index(1, category)).center());
  ExpectPanel(W(), {nullptr, nullptr, "", ""});

  Click(grid.viewport(), grid.visualRect(grid.model()->index(1, notes)).center());
  ExpectPanel(W(), {"Notes", nullptr, "Notes", "Text memo field"});

  QHeaderView* titles = grid.horizontalHeader();
  Click(titles->viewport(), QPoint(titles->sectionViewportPosition(graphic) + 5, titles->height() / 2));
  ExpectPanel(W(), {"Notes", nullptr, "Notes", "Text memo field"});

  PressTab(&grid);
  EXPECT_EQ(grid.SelectedIndex(), graphic);
  ExpectPanel(W(), {nullptr, "Graphic", "Graphic", "Bitmap field"});
  EXPECT_TRUE(errors_.empty());
}

// A right click as a user's: the press, the context menu at once (as on
// X11), the release.
void RightClick(QWidget* w, const QPoint& pos) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
  QApplication::sendEvent(w, &menu);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), QPointF(w->mapToGlobal(pos)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// A right click that moves the current cell applies the rule as a left
// click does; the menu, closed with Esc (whose release reaches the grid),
// changes nothing more. A right click the table cannot follow (an edit it
// cannot store) moves nothing and opens no menu.
TEST_F(WindowTest, RightClickAppliesTheRuleAndClosingItsMenuChangesNothingMore) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ShowWindow();
  ChooseTable(biolife);
  TDBGrid& grid = *W().dbG;
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.setColumnWidth(i, 60);
  int menus = 0;
  app_.PopupMenuHook = [&](QMenu&) { ++menus; };
  auto cell = [&](int row, const char* name) {
    return grid.visualRect(grid.RecordIndex(row, ColumnOf(W(), name))).center();
  };
  struct Case {
    int row;
    const char* column;
    Panel panel;
  };
  const Case kCases[] = {
      {2, "Notes", {"Notes", nullptr, "Notes", "Text memo field"}},
      {1, "Graphic", {nullptr, "Graphic", "Graphic", "Bitmap field"}},
      {3, "Category", {nullptr, nullptr, "", ""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    const int before = menus;
    RightClick(grid.viewport(), cell(c.row, c.column));
    EXPECT_EQ(menus, before + 1);
    EXPECT_EQ(W().T->RecNo(), c.row);
    EXPECT_EQ(grid.currentIndex(), grid.RecordIndex(c.row, ColumnOf(W(), c.column)));
    ExpectPanel(W(), c.panel);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&grid, &esc);
    EXPECT_EQ(grid.currentIndex(), grid.RecordIndex(c.row, ColumnOf(W(), c.column)));
    ExpectPanel(W(), c.panel);
  }
  EXPECT_TRUE(errors_.empty());

  // memo.db without its .MB cannot store a value longer than its leader.
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  QFile::remove(QString::fromStdString(memo.substr(0, memo.size() - 2) + "mb"));
  ChooseTable(memo);
  grid.setColumnWidth(1, 60);
  Click(grid.viewport(), grid.visualRect(grid.RecordIndex(1, 1)).center());  // held in the record
  W().dbM->setFocus();
  W().dbM->insertPlainText(QString(300, QLatin1Char('x')));
  const int menus_before = menus;
  errors_.clear();  // record 0's value, shown at the start, needs the .MB
  RightClick(grid.viewport(), grid.visualRect(grid.RecordIndex(0, 0)).center());
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(menus, menus_before);
  EXPECT_EQ(W().T->RecNo(), 1);
  EXPECT_EQ(grid.currentIndex(), grid.RecordIndex(1, 1));
  ExpectPanel(W(), {"MEMO", nullptr, "MEMO", "Text memo field"});
}

// Ctrl+Home and Ctrl+End go to the first and the last record and keep the
// column; Home and End go to the first and the last column.
TEST_F(WindowTest, CtrlHomeAndCtrlEndKeepTheColumn) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ShowWindow();
  ChooseTable(biolife);
  TDBGrid& grid = *W().dbG;
  const int notes = ColumnOf(W(), "Notes");
  const int last = W().T->RecordCount() - 1;
  Click(grid.viewport(), grid.visualRect(grid.RecordIndex(2, notes)).center());
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    int row;
    int column;
  };
  const Case kCases[] = {
      {Qt::Key_End, Qt::ControlModifier, last, notes},
      {Qt::Key_Home, Qt::ControlModifier, 0, notes},
      {Qt::Key_End, Qt::NoModifier, 0, grid.ColumnCount() - 1},
      {Qt::Key_Home, Qt::NoModifier, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    ui_testing::Press(&grid, c.key, QString(), c.mods);
    EXPECT_EQ(W().T->RecNo(), c.row);
    EXPECT_EQ(grid.currentIndex(), grid.RecordIndex(c.row, c.column));
  }
}

TEST_F(WindowTest, RuleForTypesNoSampleHolds) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ChooseTable(biolife);
  struct Case {
    TFieldDef def;
    Panel panel;
  };
  const Case kCases[] = {
      {{"Notes", ftFmtMemo}, {"Notes", nullptr, "Notes", "Formatted text memo field"}},
      {{"Notes", ftVarBytes}, {"Notes", nullptr, "Notes", "Variable number of bytes (binary storage)"}},
      {{"Notes", ftTypedBinary}, {nullptr, nullptr, "", ""}},
      {{"Notes", ftParadoxOle}, {nullptr, nullptr, "", ""}},
      {{"Graphic", ftGraphic}, {nullptr, "Graphic", "Graphic", "Bitmap field"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.def.DataType);
    W().SelectEditorField(c.def);
    ExpectPanel(W(), c.panel);
  }
}

TEST_F(WindowTest, HiddenPictureViewKeepsItsBinding) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ChooseTable(biolife);
  W().dbGCellClick(W().dbG->Columns(ColumnOf(W(), "Graphic")));
  W().dbGCellClick(W().dbG->Columns(ColumnOf(W(), "Category")));
  EXPECT_TRUE(W().DBI->isHidden());
  EXPECT_EQ(W().DBI->DataField(), QStringLiteral("Graphic"));
  W().dbGCellClick(W().dbG->Columns(ColumnOf(W(), "Notes")));
  EXPECT_EQ(W().DBI->DataField(), QStringLiteral("Graphic"));
}

TEST_F(WindowTest, UnknownColumnNameIsAnError) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ChooseTable(biolife);
  TColumn column;
  column.FieldName = QStringLiteral("Nope");
  RaiseEvent([&] { W().dbGCellClick(&column); });
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].title, QStringLiteral("Lorvane"));
  EXPECT_EQ(errors_[0].text, QStringLiteral("Field 'Nope' not found."));
}

TEST_F(WindowTest, BlobColumnsAndTheirTitlesTurnBlueOthersKeepDefaults) {
  REQUIRE_COPY(testtab, "paradox-reader/data/testtab.DB");
  ChooseTable(testtab);
  TDBGrid& grid = *W().dbG;
  for (int i = 0; i < grid.ColumnCount(); ++i) W().dbGDrawColumnCell(QRect(), i, grid.Columns(i), 0);
  const QStringList blob = {"BINARY", "BYTES", "MEMO"};
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    TColumn* c = grid.Columns(i);
    SCOPED_TRACE(c->FieldName.toStdString());
    const bool is_blob = blob.contains(c->FieldName);
    EXPECT_EQ(c->Color == kBlue, is_blob);
    EXPECT_EQ(c->Title.Color == kBlue, is_blob);
    if (!is_blob) {
      EXPECT_EQ(c->Color, clWindow);
      EXPECT_EQ(c->Title.Color, clBtnFace);
    }
  }
}

// Titles are filled flat: a BLOB column's title is exactly the cells' blue.
TEST_F(WindowTest, BlobTitlesArePaintedInExactlyTheBlueOfTheirCells) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  W().resize(1400, 700);
  W().show();
  ChooseTable(biolife);
  TDBGrid& grid = *W().dbG;
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.setColumnWidth(i, 140);
  (void)grid.grab();  // the first drawing colours the BLOB columns
  const QImage shot = grid.grab().toImage();
  const QHeaderView* titles = grid.horizontalHeader();
  const QColor blue(0, 128, 255);
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    SCOPED_TRACE(grid.Columns(i)->FieldName.toStdString());
    const bool is_blob = i == ColumnOf(W(), "Notes") || i == ColumnOf(W(), "Graphic");
    const int right = titles->sectionViewportPosition(i) + titles->sectionSize(i);
    for (int dx : {4, 12}) {
      const QPoint title = titles->mapTo(&grid, QPoint(right - dx, titles->height() / 2));
      EXPECT_EQ(shot.pixelColor(title) == blue, is_blob) << shot.pixelColor(title).name().toStdString();
    }
    const QRect cell = grid.visualRect(grid.model()->index(1, i));
    const QPoint inside = grid.viewport()->mapTo(&grid, cell.topRight() + QPoint(-4, 3));
    EXPECT_EQ(shot.pixelColor(inside) == blue, is_blob);
  }
}

// A formatted memo cannot be typed into; the editor shows that before anyone
// tries: greyed, with the reason as its tooltip (the caption panel keeps the
// type's description).
TEST_F(WindowTest, FormattedMemoIsReadOnlyFromTheStartAndSaysWhy) {
  REQUIRE_COPY(fmemo, "paradoxdriver/fields/fmemo.db");
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  W().resize(800, 600);
  W().show();
  auto background = [&] {
    const QImage shot = W().dbM->viewport()->grab().toImage();
    return shot.pixelColor(shot.width() - 3, shot.height() - 3);
  };
  ChooseTable(fmemo);
  ExpectPanel(W(), {"FMEMO", nullptr, "FMEMO", "Formatted text memo field"});
  EXPECT_TRUE(W().dbM->isReadOnly());
  EXPECT_EQ(W().dbM->toolTip(), QStringLiteral("Formatted memo fields cannot be edited as text"));
  EXPECT_EQ(background(), W().dbM->palette().color(QPalette::Window));
  const QString text = W().dbM->toPlainText();
  EXPECT_EQ(text, QStringLiteral("123"));
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(W().dbM, &key);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(W().dbM->toPlainText(), text);

  ChooseTable(memo);
  EXPECT_FALSE(W().dbM->isReadOnly());
  EXPECT_TRUE(W().dbM->toolTip().isEmpty());
  EXPECT_EQ(background(), W().dbM->palette().color(QPalette::Base));
}

TEST_F(WindowTest, DrawingTheGridColoursItsBlobColumnsAndANewTableStartsPlain) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  REQUIRE_COPY(hercules, "paradoxdriver/db/HERCULES.DB");
  W().resize(1200, 700);
  ChooseTable(biolife);
  TDBGrid& grid = *W().dbG;
  // Make every column visible, then let the grid paint itself.
  for (int i = 0; i < grid.ColumnCount(); ++i) grid.setColumnWidth(i, 40);
  grid.resize(1100, 200);
  (void)grid.grab();
  EXPECT_EQ(grid.Columns(ColumnOf(W(), "Notes"))->Color, kBlue);
  EXPECT_EQ(grid.Columns(ColumnOf(W(), "Graphic"))->Title.Color, kBlue);
  EXPECT_EQ(grid.Columns(ColumnOf(W(), "Category"))->Color, clWindow);

  ChooseTable(hercules);
  EXPECT_EQ(grid.Columns(ColumnOf(W(), "HTML"))->Color, clWindow);  // not drawn yet
}

}  // namespace
