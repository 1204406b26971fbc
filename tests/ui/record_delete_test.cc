// Ctrl+Delete in the grid: the question names the record, the grid keeps its
// column across deletes and new records, and a graphic table emptied this
// way takes a new record through the picture view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Click;
using ui_testing::WindowTest;

void Key(QWidget* w, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent event(type, key, mods);
  QApplication::sendEvent(w, &event);
}

class RecordDelete : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ShowWindow();
  }
  // Ctrl+Delete, answered with Enter: the box takes the press, the grid
  // gets the release.
  void CtrlDeleteThenEnter() {
    Key(W().dbG, QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    Key(W().dbG, QEvent::KeyRelease, Qt::Key_Delete, Qt::ControlModifier);
    Key(W().dbG, QEvent::KeyRelease, Qt::Key_Return);
  }
  QModelIndex Current() { return W().dbG->currentIndex(); }
};

TEST_F(RecordDelete, QuestionNamesTheRecordByNumberAndFirstField) {
  REQUIRE_COPY(customer, "paradoxdriver/db/CUSTOMER.DB");
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  struct Case {
    std::string table;
    int row;
    const char* informative;
  };
  const Case kCases[] = {
      {customer, 2, "Record 3\nCustNo: 3"},
      {biolife, 0, "Record 1\nSpecies No: 90020"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.informative);
    ChooseTable(c.table);
    ClickCell(c.row, 1);
    questions_.clear();
    informative_.clear();
    confirm_ = false;
    CtrlDeleteThenEnter();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("Delete record?"));
    EXPECT_EQ(informative_[0], QString::fromUtf8(c.informative));
  }
}

// The current cell stays in its column: the key release that follows the
// question re-applies the field rule to the same column.
TEST_F(RecordDelete, GridKeepsItsColumnAndMovesRowsWithoutStartingOver) {
  REQUIRE_COPY(biolife, "rparadox/extdata/biolife.db");
  ChooseTable(biolife);
  const int notes = 6;
  ASSERT_EQ(W().dbG->Columns(notes)->FieldName, QStringLiteral("Notes"));
  // The grid holds the rows on screen: each delete removes the one row of
  // the deleted record (scrolling to the end may drop the row no record
  // fills, which is not counted here).
  int resets = 0, removed = 0;
  QObject::connect(W().dbG->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(W().dbG->model(), &QAbstractItemModel::rowsRemoved, [&] { ++removed; });

  ClickCell(3, notes);
  const QString fourth = W().T->CellText(4, 0);
  removed = 0;
  CtrlDeleteThenEnter();
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(W().T->RecordCount(), 27);
  EXPECT_EQ(W().T->RecNo(), 3);
  EXPECT_EQ(W().T->CellText(3, 0), fourth);
  EXPECT_EQ(Current(), W().dbG->RecordIndex(3, notes));
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("Notes"));
  EXPECT_FALSE(W().dbM->isHidden());

  ClickCell(26, notes);  // the last record: the one before it becomes current
  removed = 0;
  CtrlDeleteThenEnter();
  EXPECT_EQ(W().T->RecNo(), 25);
  EXPECT_EQ(Current(), W().dbG->RecordIndex(25, notes));
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("Notes"));
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(errors_.empty());
}

// Deleting the only record of a graphic table, then clicking the picture
// and choosing a bitmap: a new record holding the picture, the current cell
// still on the graphic column.
TEST_F(RecordDelete, EmptiedGraphicTableTakesANewRecordFromThePictureView) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  const QByteArray bmp = ui_testing::BmpFile(6, 4);
  ChooseTable(table);
  ClickCell(0, 1);
  ASSERT_FALSE(W().DBI->isHidden());
  int resets = 0, inserted = 0;
  QObject::connect(W().dbG->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(W().dbG->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });

  CtrlDeleteThenEnter();
  ASSERT_EQ(W().T->RecordCount(), 0);
  EXPECT_EQ(W().dbG->SelectedIndex(), 1);
  EXPECT_FALSE(W().DBI->isHidden());
  EXPECT_EQ(W().DBI->DataField(), QStringLiteral("Graph"));
  EXPECT_EQ(W().pMemo->Caption(), QStringLiteral("Graph"));

  next_file_ = QString::fromStdString(WriteFile("new.bmp", bmp));
  Click(W().DBI, W().DBI->rect().center());
  EXPECT_EQ(choosers_shown_, 2);  // the table chooser, then the picture chooser
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  ASSERT_EQ(W().T->RecordCount(), 1);
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(W().T->FieldByName(QStringLiteral("Graph"))->AsBytes().mid(8), bmp);
  EXPECT_EQ(W().DBI->Picture().size(), QSize(6, 4));
  EXPECT_EQ(Current(), W().dbG->RecordIndex(0, 1));
  EXPECT_EQ(W().dbG->model()->rowCount(), 1);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(inserted, 1);

  Key(W().dbG, QEvent::KeyRelease, Qt::Key_Return);
  EXPECT_FALSE(W().DBI->isHidden());
  EXPECT_EQ(W().DBI->Picture().size(), QSize(6, 4));
}

// Text typed into the memo of an emptied table makes a new record: the grid
// shows it while it is typed, Esc drops it, and leaving the table stores it.
TEST_F(RecordDelete, EmptiedMemoTableShowsTheRecordBeingTyped) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  ChooseTable(table);
  ClickCell(0, 1);
  CtrlDeleteThenEnter();
  CtrlDeleteThenEnter();
  ASSERT_EQ(W().T->RecordCount(), 0);
  ASSERT_FALSE(W().dbM->isHidden());
  QAbstractItemModel& rows = *W().dbG->model();
  ASSERT_EQ(rows.rowCount(), 0);

  auto type = [&](const QString& text) {
    for (QChar c : text) ui_testing::Press(W().dbM, c.unicode(), QString(c));
  };
  type(QStringLiteral("Hi"));
  EXPECT_EQ(W().T->State(), dsInsert);
  ASSERT_EQ(rows.rowCount(), 1);
  EXPECT_EQ(rows.headerData(0, Qt::Vertical).toString(), QStringLiteral("✎"));
  EXPECT_EQ(Current(), W().dbG->RecordIndex(0, 1));
  EXPECT_EQ(W().dbM->toPlainText(), QStringLiteral("Hi"));

  ui_testing::Press(W().dbM, Qt::Key_Escape);
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(rows.rowCount(), 0);
  EXPECT_EQ(W().T->RecordCount(), 0);
  EXPECT_TRUE(W().dbM->toPlainText().isEmpty());

  type(QStringLiteral("Bye"));
  ASSERT_EQ(rows.rowCount(), 1);
  ChooseTable(table);  // the same table again: the typed record is stored first
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  ASSERT_EQ(W().T->RecordCount(), 1);
  EXPECT_EQ(rows.rowCount(), 1);
  EXPECT_EQ(W().T->FieldByName(QStringLiteral("MEMO"))->AsString(), QStringLiteral("Bye"));
}

}  // namespace
