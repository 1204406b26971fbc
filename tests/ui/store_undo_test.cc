// "Undo last change": each kind of store made in the window is put back
// byte for byte, through the table's store paths; an undo that cannot find
// its record, or that the table refuses, changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <functional>

#include <sys/stat.h>

#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "mainwindow/grid_menu.h"
#include "mainwindow/store_undo.h"
#include "mainwindow/value_actions.h"
#include "paradox/paradox_table.h"
#include "tests/support/table_snapshot.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Press;
using ui_testing::WindowTest;

// Each test opens a copied table, makes one store through the window, triggers the undo action and
// compares the field's raw bytes with those read beforehand. The helpers share the window's table
// and its current record, so the order of calls matters: reading a value also moves the table.
class StoreUndo : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Values kept in files go here, where the test can see them.
    QDir().mkpath(QString::fromStdString(dir_.File("tmp")));
    // Qt takes its temporary folder from TMPDIR on Unix. KeptFiles counts whatever lies in this
    // folder, so a test must put no files of its own here.
    env_.Set("TMPDIR", dir_.File("tmp"));
  }
  // Moves the table as well as reading it, and leaves it on that record. Tests rely on this: after
  // Value(1, ...) typing goes into record 1.
  QByteArray Value(int record, const char* field) {
    W().T->MoveTo(record);
    return W().T->FieldByName(QString::fromUtf8(field))->AsBytes();
  }
  // Only describes the cell; the table is not moved, so the target's record can differ from the
  // current one.
  TValueTarget Cell(int record, const char* field) {
    TValueTarget t;
    t.place = TValuePlace::Grid;
    t.table = W().T;
    t.record = record;
    t.field = QString::fromUtf8(field);
    t.widget = W().dbG;
    return t;
  }
  // A writable copy in a folder of its own, so that cases never copy over
  // a table the window has open.
  std::string CopyApart(const char* relative) {
    const std::string path = testing_support::SamplePath(relative);
    // An empty path means that the sample was not found; the empty result lets the caller skip.
    if (path.empty()) return {};
    const std::string folder = dir_.File("t" + std::to_string(++copies_));
    QDir().mkpath(QString::fromStdString(folder));
    return testing_support::CopyTable(path, folder);
  }
  int copies_ = 0;
  // Goes through the action as a user does. Qt ignores a trigger on a disabled action, so check
  // UndoOn first where an error is expected.
  void Undo() { W().StoreUndo->Action->trigger(); }
  bool UndoOn() { return W().StoreUndo->Action->isEnabled(); }
  QFileInfoList KeptFiles() {
    // Hidden files are listed too, so that a kept file whose name starts with a dot is not missed.
    return QDir(QString::fromStdString(dir_.File("tmp"))).entryInfoList(QDir::Files | QDir::Hidden);
  }
  // The grid menu of record 0's first column: whether it offers the undo, on.
  bool MenuOffersUndo() {
    QMenu menu;
    W().GridMenu->Fill(menu, 0, W().dbG->Columns(0));
    for (QAction* a : menu.actions())
      if (a->text() == QStringLiteral("Undo last change")) return a->isEnabled();
    // A missing entry and a disabled one both give false.
    return false;
  }
  // Leaves the typed text unposted. The field is selected first so that the memo editor works on
  // it, and selecting the whole text makes the first key replace the old value.
  void TypeInMemo(const char* field, const QString& text) {
    W().SelectEditorField(W().T->FieldDefs().Find(QString::fromUtf8(field)));
    W().dbM->setFocus();
    W().dbM->selectAll();
    // The character travels in the event's text, so no key code is needed for it.
    for (QChar ch : text) Press(W().dbM, Qt::Key_unknown, QString(ch));
  }
};

TEST_F(StoreUndo, EachKindOfStoreComesBackByteForByte) {
  ShowWindow();
  struct Case {
    const char* what;
    const char* table;
    const char* field;
    int record;
    qint64 memory_limit;  // values longer go to a file
    std::function<void()> store;
  };
  // The limits pick the two ways of keeping the old value: 1 << 20 is 1,048,576 bytes, meant to
  // hold it in memory, while 4 sends any value of five bytes or more to a file.
  const Case kCases[] = {
      {"memo edit, posted by a move", "paradoxdriver/fields/memo.db", "MEMO", 1, qint64{1} << 20,
       [this] {
         TypeInMemo("MEMO", QStringLiteral("typed over"));
         W().T->MoveTo(0);
       }},
      {"picture chosen", "paradoxdriver/fields/graphic240.db", "Graph", 0, qint64{1} << 20,
       [this] { ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(5, 3))); }},
      {"file imported in pieces", "paradox-reader/data/testtab.DB", "BYTES", 0, qint64{1} << 20,
       [this] { ImportFileFrom(Cell(0, "BYTES"), QString::fromStdString(WriteFile("in.bin", "imported"))); }},
      {"file imported as text", "paradoxdriver/fields/memo.db", "MEMO", 0, qint64{1} << 20,
       [this] { ImportFileFrom(Cell(0, "MEMO"), QString::fromStdString(WriteFile("in.txt", "imported"))); }},
      {"value cleared", "paradoxdriver/fields/memo.db", "MEMO", 0, qint64{1} << 20,
       [this] { ClearValue(Cell(0, "MEMO")); }},
      {"value cleared, kept in a file", "paradox-reader/data/testtab.DB", "BYTES", 0, 4,
       [this] { ClearValue(Cell(0, "BYTES")); }},
      {"picture chosen, kept in a file", "paradoxdriver/fields/graphic240.db", "Graph", 0, 4,
       [this] { ChoosePicture(WriteFile("new.bmp", ui_testing::BmpFile(5, 3))); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string table = CopyApart(c.table);
    // The skip returns from the whole test, so the remaining cases do not run either.
    if (table.empty()) GTEST_SKIP() << "sample not found: " << c.table;
    ChooseTable(table);
    EXPECT_FALSE(UndoOn());
    // Has to be set before the store, as that is when the old value is kept.
    W().StoreUndo->MemoryLimit = c.memory_limit;
    const QByteArray before = Value(c.record, c.field);
    // With an empty value, clearing would change nothing and the undo would have nothing to prove.
    ASSERT_FALSE(before.isEmpty());
    // ChoosePicture and TypeInMemo are given no record, so the table must already stand on the
    // right one.
    W().T->MoveTo(c.record);
    c.store();
    // The streamed text is evaluated only on failure, when errors_[0] exists.
    ASSERT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
    // Value moves back to the record, which the memo case left by going to record 0 to post its
    // text.
    ASSERT_NE(Value(c.record, c.field), before);
    EXPECT_TRUE(UndoOn());
    EXPECT_TRUE(MenuOffersUndo());
    // The comparison is strict: with a limit of 4, a value of 4 bytes is expected in memory and
    // one of 5 in a file.
    const bool in_file = c.memory_limit < before.size();
    ASSERT_EQ(KeptFiles().size(), in_file ? 1 : 0);
    if (in_file) {
      struct stat st {};
      ASSERT_EQ(stat(QFile::encodeName(KeptFiles()[0].filePath()).constData(), &st), 0);
      // The mask drops the file type bits and keeps the permission and special bits. 0600 lets the
      // owner alone read and write the kept value.
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    W().T->MoveTo(c.record == 0 ? 1 : 0);  // the undo goes back to its record
    Undo();
    ASSERT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
    EXPECT_EQ(W().T->RecNo(), c.record);
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(Value(c.record, c.field), before);
    // One change is kept and the undo uses it up; the undo's own store does not become a new
    // change to undo.
    EXPECT_FALSE(UndoOn());
    EXPECT_TRUE(KeptFiles().isEmpty());

    // In the table's files: a fresh open reads it back.
    ChooseTable(table);
    EXPECT_EQ(Value(c.record, c.field), before);
    EXPECT_TRUE(testing_support::CheckProblems(table).empty());
  }
}

TEST_F(StoreUndo, AnotherTableLeavesNothingToUndoAndTheWindowRemovesItsFile) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  ChooseTable(memo);
  // Makes the cleared memo go to a file, so that its removal can be seen.
  W().StoreUndo->MemoryLimit = 4;
  ClearValue(Cell(0, "MEMO"));
  ASSERT_TRUE(UndoOn());
  ASSERT_EQ(KeptFiles().size(), 1);
  ChooseTable(graphic);
  EXPECT_FALSE(UndoOn());
  EXPECT_FALSE(MenuOffersUndo());
  EXPECT_TRUE(KeptFiles().isEmpty());

  ChooseTable(memo);  // the same table again: its values are others by now
  EXPECT_FALSE(UndoOn());
  // Record 1 this time: record 0 was cleared above and never undone, so it has no value left to
  // keep.
  ClearValue(Cell(1, "MEMO"));
  ASSERT_EQ(KeptFiles().size(), 1);
  // Destroys the window while a value is still kept in a file. W() must not be used after this.
  form_.reset();
  EXPECT_TRUE(KeptFiles().isEmpty());
}

TEST_F(StoreUndo, RecordGoneRefusesAndChangesNothing) {
  struct Case {
    const char* what;
    int record;  // the record stored into, then deleted
    // Null when only the start of the message is checked.
    const char* error;
  };
  // Records count from 0 here and from 1 in the message, so record 1 is "record 2" there. A record
  // of -1 stands for the last one, worked out from the record count below.
  const Case kCases[] = {
      {"the next record took its number", 1,
       "Cannot undo the last change: record 2 changed or is gone since. Nothing was changed."},
      {"the last record", -1, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string table = CopyApart("paradoxdriver/fields/memo.db");
    if (table.empty()) GTEST_SKIP() << "sample not found";
    ChooseTable(table);
    const int record = c.record >= 0 ? c.record : W().T->RecordCount() - 1;
    W().T->MoveTo(record);
    ClearValue(Cell(record, "MEMO"));
    ASSERT_TRUE(UndoOn());
    // Delete acts on the current record, so the table is put on the stored one again.
    W().T->MoveTo(record);
    W().T->Delete();
    // Taken after the deletion and before the undo: this is the state that the refused undo must
    // leave.
    const auto values = testing_support::ReadAllValues(table);
    errors_.clear();
    Undo();
    ASSERT_EQ(errors_.size(), 1u);
    if (c.error) {
      EXPECT_EQ(errors_[0].text, QString::fromUtf8(c.error));
    }
    EXPECT_TRUE(errors_[0].text.startsWith("Cannot undo the last change: record ")) << errors_[0].text.toStdString();
    EXPECT_EQ(W().T->State(), dsBrowse);
    // A change whose record is gone is dropped, unlike one refused by a lock, which can be tried
    // again.
    EXPECT_FALSE(UndoOn());
    ChooseTable(dir_.File("none.db"));  // closes the table, so its files can be read
    EXPECT_EQ(testing_support::ReadAllValues(table), values);
  }
}

TEST_F(StoreUndo, RefusedUndoShowsTheErrorAndKeepsWhatItPutsBack) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  // Both passes use the same copy. The undo that succeeds at the end of the first puts the memo
  // back, so the second, with the value kept in a file, starts from the same bytes.
  for (qint64 memory_limit : {qint64{1} << 20, qint64{4}}) {
    SCOPED_TRACE(memory_limit);
    ChooseTable(table);
    W().StoreUndo->MemoryLimit = memory_limit;
    const QByteArray before = Value(0, "MEMO");
    ClearValue(Cell(0, "MEMO"));
    {
      // Another program reading the table: every store is refused.
      std::unique_ptr<paradox::Table> reader;
      // The reader must live through the undo below; the end of this block closes it and lets the
      // second undo store.
      ASSERT_TRUE(paradox::Table::Open(table, {}, &reader).ok());
      errors_.clear();
      Undo();
      ASSERT_EQ(errors_.size(), 1u);
      EXPECT_EQ(errors_[0].text, QStringLiteral("Table memo is locked by another program."));
      EXPECT_EQ(W().T->State(), dsBrowse);
      EXPECT_TRUE(Value(0, "MEMO").isEmpty());
      // The refusal must not use up the kept value, or the retry below would have nothing to put
      // back.
      EXPECT_TRUE(UndoOn());
    }
    errors_.clear();
    Undo();
    EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
    EXPECT_EQ(Value(0, "MEMO"), before);
    EXPECT_FALSE(UndoOn());
  }
}

TEST_F(StoreUndo, TypedTextNotStoredYetIsTheChangeUndone) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  ShowWindow();
  ChooseTable(table);
  // Also leaves the table on record 1, where the text is then typed.
  const QByteArray before = Value(1, "MEMO");
  TypeInMemo("MEMO", QStringLiteral("typed"));
  ASSERT_EQ(W().T->State(), dsEdit);
  // No store has been made yet, so the undo has only the open edit to take back.
  Undo();
  EXPECT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(Value(1, "MEMO"), before);
  // The editor must show the old text again, not just the table hold it.
  EXPECT_EQ(W().dbM->toPlainText(), W().T->FieldByName("MEMO")->AsString());
}

}  // namespace
