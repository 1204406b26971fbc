#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "controls/db_grid.h"
#include "controls/db_grid_model.h"
#include "dataaccess/data_source.h"
#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::ErrorBoxSpy;
using testing_support::TempDir;

namespace {

constexpr TColor kBlue = 0xFF8000;

class GridTest : public ::testing::Test {
 protected:
  void Open(const char* sample) {
    const std::string copy = testing_support::SamplePath(sample);
    if (copy.empty()) GTEST_SKIP() << "sample not found: " << sample;
    table_.SetTableName(QString::fromStdString(testing_support::CopyTable(copy, dir_.path())));
    table_.Open();
    source_.SetDataSet(&table_);
    grid_.SetDataSource(&source_);
    grid_.resize(1600, 400);
  }
  QAbstractItemModel* Model() { return grid_.model(); }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
           QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, mods);
    QApplication::sendEvent(&grid_, &event);
  }
  // A click on a cell of a record on screen.
  void Click(int recno, int column) {
    const QPoint at = grid_.visualRect(grid_.RecordIndex(recno, column)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid_.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid_.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid_.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid_.viewport(), &release);
  }

  TempDir dir_;
  TTable table_;
  TDataSource source_;
  TDBGrid grid_;
};

TEST_F(GridTest, OneColumnPerFieldTitledWithItsNameRebuiltOnOpen) {
  Open("rparadox/extdata/biolife.db");
  ASSERT_EQ(grid_.ColumnCount(), table_.FieldCount());
  EXPECT_EQ(Model()->columnCount(), table_.FieldCount());
  EXPECT_EQ(grid_.GridModel()->RecordCount(), 28);
  for (int i = 0; i < grid_.ColumnCount(); ++i) {
    EXPECT_EQ(grid_.Columns(i)->FieldName, table_.FieldDefs()[i].Name);
    EXPECT_EQ(Model()->headerData(i, Qt::Horizontal).toString(), table_.FieldDefs()[i].Name);
    EXPECT_EQ(grid_.Columns(i)->Color, clWindow);
  }
  EXPECT_EQ(Model()->index(0, 2).data().toString(), table_.CellText(0, 2));
  grid_.SetColumnColor(grid_.Columns(6), kBlue);

  table_.Close();
  EXPECT_EQ(grid_.ColumnCount(), 0);
  EXPECT_EQ(Model()->rowCount(), 0);
  table_.Open();
  EXPECT_EQ(grid_.ColumnCount(), 8);
  EXPECT_EQ(grid_.Columns(6)->Color, clWindow);
  EXPECT_EQ(grid_.Columns(6)->Title.Color, clBtnFace);
}

TEST_F(GridTest, CurrentRowIsTheCurrentRecordBothWays) {
  Open("rparadox/extdata/biolife.db");
  table_.MoveTo(5);
  EXPECT_EQ(grid_.currentIndex().row(), 5);
  EXPECT_EQ(Model()->headerData(5, Qt::Vertical).toString(), QString::fromUtf8("▶"));
  EXPECT_EQ(Model()->headerData(4, Qt::Vertical).toString(), "");

  grid_.setCurrentIndex(Model()->index(3, 6));
  EXPECT_EQ(table_.RecNo(), 3);
  EXPECT_EQ(grid_.SelectedIndex(), 6);
  EXPECT_EQ(grid_.SelectedField(), table_.FieldByName("Notes"));
  EXPECT_EQ(Model()->headerData(5, Qt::Vertical).toString(), "");

  table_.Edit();
  EXPECT_EQ(Model()->headerData(3, Qt::Vertical).toString(), QString::fromUtf8("✎"));
}

TEST_F(GridTest, ColourSetWhileDrawingRepaintsTheColumnOnce) {
  Open("rparadox/extdata/biolife.db");
  for (int i = 0; i < grid_.ColumnCount(); ++i) grid_.setColumnWidth(i, 120);
  int cells = 0, mismatched = 0, data_changes = 0, title_changes = 0;
  QObject::connect(Model(), &QAbstractItemModel::dataChanged, [&] { ++data_changes; });
  QObject::connect(Model(), &QAbstractItemModel::headerDataChanged,
                   [&](Qt::Orientation o) { title_changes += o == Qt::Horizontal; });
  grid_.OnDrawColumnCell = [&](const QRect& rect, int index, TColumn* column, TGridDrawState) {
    ++cells;
    if (column->Index != index || rect.isEmpty()) ++mismatched;
    const TFieldType type = table_.FieldDefs().Find(column->FieldName).DataType;
    if (type == ftMemo || type == ftGraphic) {
      grid_.SetColumnColor(column, kBlue);
      grid_.SetTitleColor(column, kBlue);
    }
  };
  grid_.grab();
  EXPECT_GT(cells, 0);
  EXPECT_EQ(mismatched, 0);
  EXPECT_EQ(data_changes, 2);  // Notes and Graphic, once each
  EXPECT_EQ(title_changes, 2);
  grid_.grab();
  EXPECT_EQ(data_changes, 2);
  EXPECT_EQ(title_changes, 2);

  const QColor blue(0, 128, 255);
  EXPECT_EQ(ToQColor(kBlue), blue);
  EXPECT_EQ(Model()->index(0, 6).data(Qt::BackgroundRole).value<QBrush>().color(), blue);
  EXPECT_EQ(Model()->headerData(7, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), blue);
  EXPECT_NE(Model()->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), blue);
  const QImage shot = grid_.grab().toImage();
  const QRect notes = grid_.visualRect(Model()->index(1, 6));
  EXPECT_EQ(shot.pixelColor(grid_.viewport()->mapTo(&grid_, notes.topLeft() + QPoint(2, 2))), blue);
}

struct DeleteCase {
  bool answer;
  int records_after;
};

class GridDeleteTest : public GridTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDeleteTest, CtrlDeleteAsksFirst) {
  Open("paradoxdriver/db/HERCULES.DB");
  std::vector<QString> questions;
  Application->ConfirmHook = [&](const QString& q, const QString&) {
    questions.push_back(q);
    return GetParam().answer;
  };
  table_.MoveTo(4);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  Application->ConfirmHook = nullptr;
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Delete record?");
  EXPECT_EQ(table_.RecordCount(), GetParam().records_after);
  EXPECT_EQ(grid_.GridModel()->RecordCount(), GetParam().records_after);
  EXPECT_EQ(grid_.currentIndex().row(), table_.RecNo());
}

INSTANTIATE_TEST_SUITE_P(Answers, GridDeleteTest,
                         ::testing::Values(DeleteCase{true, 19}, DeleteCase{false, 20}));

TEST_F(GridTest, InsertKeyInsertsNothingAndEscCancelsTheEdit) {
  Open("paradoxdriver/db/HERCULES.DB");
  Key(Qt::Key_Insert);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(table_.RecordCount(), 20);

  const QString before = table_.FieldByName("HTML")->AsString();
  table_.Edit();
  table_.FieldByName("HTML")->SetAsString("typed");
  Key(Qt::Key_Escape);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(table_.FieldByName("HTML")->AsString(), before);
}

TEST_F(GridTest, TabMovesBetweenColumnsAndKeyUpReportsEveryRelease) {
  Open("paradoxdriver/db/HERCULES.DB");
  std::vector<std::pair<int, Qt::KeyboardModifiers>> released;
  grid_.OnKeyUp = [&](int key, Qt::KeyboardModifiers mods) { released.push_back({key, mods}); };
  grid_.setCurrentIndex(Model()->index(0, 0));
  Key(Qt::Key_Tab);
  EXPECT_EQ(grid_.currentIndex(), Model()->index(0, 1));
  Key(Qt::Key_Tab);  // past the last column: next row
  EXPECT_EQ(grid_.currentIndex(), Model()->index(1, 0));
  EXPECT_EQ(table_.RecNo(), 1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid_.currentIndex(), Model()->index(0, 1));

  Key(Qt::Key_Tab, Qt::NoModifier, QEvent::KeyRelease);
  Key(Qt::Key_A, Qt::ShiftModifier, QEvent::KeyRelease);
  ASSERT_EQ(released.size(), 2u);
  EXPECT_EQ(released[0].first, Qt::Key_Tab);
  EXPECT_EQ(released[1].first, Qt::Key_A);
  EXPECT_EQ(released[1].second, Qt::ShiftModifier);
}

TEST_F(GridTest, CellClickMovesAndReportsTheColumnErrorsGoToTheErrorBox) {
  Open("paradoxdriver/db/HERCULES.DB");
  grid_.setColumnWidth(0, 200);
  grid_.setColumnWidth(1, 200);
  std::vector<TColumn*> clicked;
  grid_.OnCellClick = [&](TColumn* column) {
    clicked.push_back(column);
    throw EDatabaseError("Field 'X' not found");
  };
  ErrorBoxSpy errors;
  Click(2, 1);
  EXPECT_EQ(table_.RecNo(), 2);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], grid_.Columns(1));
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], "Field 'X' not found.");
}

TEST_F(GridTest, LargeTableScrollsToItsEnd) {
  const std::string path = dataaccess_test::MakeLargeTable(dir_.path(), 200000);
  table_.SetTableName(QString::fromStdString(path));
  table_.Open();
  source_.SetDataSet(&table_);
  grid_.SetDataSource(&source_);
  grid_.resize(400, 300);
  EXPECT_EQ(grid_.GridModel()->RecordCount(), 200000);
  // The view holds the rows on screen, not one per record.
  EXPECT_LT(Model()->rowCount(), 30);
  table_.Last();
  grid_.grab();
  const QModelIndex last = grid_.RecordIndex(199999, 0);
  ASSERT_TRUE(last.isValid());
  EXPECT_EQ(grid_.currentIndex(), last);
  EXPECT_EQ(last.data().toString(), "199999");
  EXPECT_EQ(grid_.verticalScrollBar()->value(), grid_.verticalScrollBar()->maximum());
}

// Keys, wheel and scroll bar over a table far taller than the screen: the
// view's rows stay the few on screen, the scroll bar ranges over records.
TEST_F(GridTest, LargeTableMovesByKeysWheelAndScrollBar) {
  const std::string path = dataaccess_test::MakeLargeTable(dir_.path(), 200000);
  table_.SetTableName(QString::fromStdString(path));
  table_.Open();
  source_.SetDataSet(&table_);
  grid_.SetDataSource(&source_);
  grid_.resize(400, 300);
  grid_.show();
  QApplication::processEvents();
  QScrollBar* bar = grid_.verticalScrollBar();
  const int page = bar->pageStep();  // rows wholly on screen
  ASSERT_GT(page, 2);
  EXPECT_EQ(bar->maximum(), 200000 - page);
  EXPECT_LE(Model()->rowCount(), page + 1);
  auto text_of = [&](int recno) { return grid_.RecordIndex(recno, 0).data().toString(); };

  Key(Qt::Key_PageDown);
  EXPECT_EQ(table_.RecNo(), page);
  EXPECT_EQ(grid_.TopRecord(), 1);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(grid_.TopRecord(), 0);
  for (int i = 0; i < page; ++i) Key(Qt::Key_Down);
  EXPECT_EQ(table_.RecNo(), page);
  EXPECT_EQ(grid_.TopRecord(), 1);

  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(table_.RecNo(), 199999);
  EXPECT_EQ(grid_.currentIndex(), grid_.RecordIndex(199999, 0));  // the only column
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(text_of(199999), "199999");
  EXPECT_EQ(Model()->headerData(grid_.currentIndex().row(), Qt::Vertical).toString(),
            QString::fromUtf8("▶"));
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(bar->value(), 0);

  // The wheel and the scroll bar move the rows, not the current record.
  QWheelEvent wheel(QPointF(20, 20), grid_.viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid_.viewport(), &wheel);
  EXPECT_EQ(grid_.TopRecord(), 3);
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_FALSE(grid_.currentIndex().isValid());
  bar->setValue(100000);
  EXPECT_EQ(grid_.TopRecord(), 100000);
  EXPECT_EQ(text_of(100000), "100000");
  EXPECT_EQ(table_.RecNo(), 0);
  Key(Qt::Key_Down);  // from the current record, brought back into view
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(grid_.currentIndex(), grid_.RecordIndex(1, 0));

  // A click on a row shown after scrolling goes to its record; a context
  // menu names the record and column under the pointer.
  bar->setValue(150000);
  Click(150002, 0);
  EXPECT_EQ(table_.RecNo(), 150002);
  EXPECT_EQ(grid_.currentIndex(), grid_.RecordIndex(150002, 0));
  std::vector<std::pair<int, TColumn*>> menus;
  grid_.OnContextPopup = [&](const QPoint&, int recno, TColumn* column) { menus.push_back({recno, column}); };
  for (const QPoint& at : {grid_.visualRect(grid_.RecordIndex(150004, 0)).center(), QPoint(390, 5)}) {
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid_.viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid_.viewport(), &menu);
  }
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0], std::make_pair(150004, grid_.Columns(0)));
  EXPECT_EQ(menus[1], std::make_pair(-1, static_cast<TColumn*>(nullptr)));  // right of the columns
}

}  // namespace
