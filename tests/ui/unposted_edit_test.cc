/*
 * Types into the memo editor so that the table is in dsEdit with nothing posted, then does what
 * could lose that text: opens a table, closes the window, presses Esc or moves to another record.
 * The edit must be stored, or stay in place with one error for each failed attempt, or be dropped
 * by Esc and still come back with Ctrl+Z. Reopening the table, or leaving the record and
 * returning, shows what was really stored. The last test covers deleting and inserting from the
 * grid.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include "controls/db_memo.h"
#include "controls/edit.h"
#include "dataaccess/table.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Press;
using ui_testing::WindowTest;

class UnpostedEdit : public WindowTest {
 protected:
  // Reads the current record through the table, not the editor's text. A table with a MEMO field
  // has to be open.
  QString Memo() { return W().T->FieldByName(QStringLiteral("MEMO"))->AsString(); }
};

// Opening another table, or the same one again, stores what was typed first.
TEST_F(UnpostedEdit, IsStoredBeforeAnotherTableOpens) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  REQUIRE_COPY(other, "paradoxdriver/fields/graphic240.db");
  for (const std::string& next : {other, memo}) {
    SCOPED_TRACE(next);
    ChooseTable(memo);
    // Read again on each pass: the second one starts with the Z stored by the first, so the length
    // has to grow by one from here.
    const QString before = Memo();
    Press(W().dbM, Qt::Key_Z, QStringLiteral("Z"));
    ASSERT_EQ(W().T->State(), dsEdit);
    ChooseTable(next);
    EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
    ChooseTable(memo);
    EXPECT_EQ(Memo().size(), before.size() + 1);
    EXPECT_TRUE(Memo().contains(QLatin1Char('Z')));
  }
}

TEST_F(UnpostedEdit, IsStoredWhenTheWindowCloses) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  W().Show();
  ChooseTable(memo);
  const QString before = Memo();
  Press(W().dbM, Qt::Key_Z, QStringLiteral("Z"));
  EXPECT_TRUE(W().close());
  // A new window has no edit or text left from the old one, so what it shows was read from the
  // table's files.
  form_ = std::make_unique<TfMain>();
  ChooseTable(memo);
  EXPECT_EQ(Memo().size(), before.size() + 1);
}

// A memo in code page 850 cannot hold this character: the post fails.
TEST_F(UnpostedEdit, ThatCannotBeStoredKeepsTableEditAndWindow) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  REQUIRE_COPY(other, "paradoxdriver/fields/graphic240.db");
  W().Show();
  ChooseTable(memo);
  // The character travels in the event's text; no key code exists for it, hence Key_unknown.
  Press(W().dbM, Qt::Key_unknown, QStringLiteral("中"));
  ASSERT_EQ(W().T->State(), dsEdit);

  // The post comes before the switch, so its failure stops the switch: table, file name and bound
  // field all stay those of the memo table.
  ChooseTable(other);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].title, QStringLiteral("Lorvane"));
  EXPECT_EQ(W().T->TableName(), QString::fromStdString(memo));
  EXPECT_EQ(W().T->State(), dsEdit);
  EXPECT_EQ(W().eFile->Text(), QString::fromStdString(memo));
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("MEMO"));
  EXPECT_FALSE(W().dbM->isHidden());
  EXPECT_TRUE(W().dbM->toPlainText().contains(QStringLiteral("中")));

  // close() returns false when the window refuses to close. The failed post is reported again,
  // which makes two errors.
  EXPECT_FALSE(W().close());
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_TRUE(W().isVisible());

  // Esc drops the edit on purpose; then the window closes.
  Press(W().dbG, Qt::Key_Escape);
  // With the edit gone there is nothing left to store, so the next close() succeeds.
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_TRUE(W().close());
}

// Esc (in the memo or in the grid) drops the edit; Ctrl+Z in the memo right
// after it brings the text back as a new edit, which is stored like any other.
TEST_F(UnpostedEdit, CtrlZRightAfterEscBringsTheDroppedTextBack) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  ChooseTable(memo);
  W().dbG->setCurrentIndex(W().dbG->model()->index(0, 1));  // the MEMO column
  const QString stored = W().dbM->toPlainText();
  for (QWidget* esc_in : {static_cast<QWidget*>(W().dbM), static_cast<QWidget*>(W().dbG)}) {
    SCOPED_TRACE(esc_in->metaObject()->className());
    // The cursor goes to the end so that the typed character is appended and the text can be
    // compared with stored + "!" exactly.
    W().dbM->moveCursor(QTextCursor::End);
    Press(W().dbM, Qt::Key_unknown, QStringLiteral("!"));
    Press(esc_in, Qt::Key_Escape);
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(W().dbM->toPlainText(), stored);
    // The event carries no text, so it can act only as the shortcut and not as typing.
    Press(W().dbM, Qt::Key_Z, QString(), Qt::ControlModifier);
    EXPECT_EQ(W().T->State(), dsEdit);
    EXPECT_EQ(W().dbM->toPlainText(), stored + "!");
    // Drops the restored edit as well, so the second pass starts from the stored text again.
    Press(W().dbM, Qt::Key_Escape);
  }

  // Typing after Esc starts afresh: Ctrl+Z then undoes that typing only.
  Press(W().dbM, Qt::Key_unknown, QStringLiteral("Q"));
  Press(W().dbM, Qt::Key_Escape);
  // Typing R ends the chance to bring Q back: Ctrl+Z removes the R, and a Q in the text would mean
  // the dropped edit had returned.
  Press(W().dbM, Qt::Key_unknown, QStringLiteral("R"));
  Press(W().dbM, Qt::Key_Z, QString(), Qt::ControlModifier);
  EXPECT_FALSE(W().dbM->toPlainText().contains('Q'));
  Press(W().dbM, Qt::Key_Escape);

  W().dbM->moveCursor(QTextCursor::End);
  Press(W().dbM, Qt::Key_unknown, QStringLiteral("!"));
  Press(W().dbM, Qt::Key_Escape);
  Press(W().dbM, Qt::Key_Z, QString(), Qt::ControlModifier);
  // Leaving the record posts the restored edit, and coming back reads the stored value.
  W().T->MoveTo(1);
  W().T->MoveTo(0);
  EXPECT_EQ(Memo(), stored + "!");
  EXPECT_TRUE(errors_.empty());
}

// Esc (in the memo or the grid) puts the stored text back where the user
// was reading, not at its top.
TEST_F(UnpostedEdit, EscKeepsTheMemoWhereItWasScrolled) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  // A small window, so that 200 lines are far more than the editor can show and there is a range
  // to scroll.
  ShowWindow(500, 400);
  ChooseTable(memo);
  W().dbG->setCurrentIndex(W().dbG->model()->index(0, 1));  // the MEMO column
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("line %1").arg(i);
  W().T->Edit();
  W().T->FieldByName(QStringLiteral("MEMO"))->SetAsString(lines.join(QStringLiteral("\r\n")));
  W().T->Post();
  QScrollBar* bar = W().dbM->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 50);
  for (QWidget* esc_in : {static_cast<QWidget*>(W().dbM), static_cast<QWidget*>(W().dbG)}) {
    SCOPED_TRACE(esc_in->metaObject()->className());
    bar->setValue(bar->maximum() / 2);
    // The cursor is put in the middle of the visible part. Typing scrolls the cursor into view,
    // and a cursor left at the top would take the view there.
    W().dbM->setTextCursor(W().dbM->cursorForPosition(W().dbM->viewport()->rect().center()));
    Press(W().dbM, Qt::Key_unknown, QStringLiteral("!"));
    // Taken after the key press, because typing may itself move the view. It must be above 0, or a
    // jump to the top would go unnoticed.
    const int reading = bar->value();
    ASSERT_GT(reading, 0);
    Press(esc_in, Qt::Key_Escape);
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_FALSE(W().dbM->toPlainText().contains('!'));
    EXPECT_EQ(bar->value(), reading);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(UnpostedEdit, CtrlDeleteAsksAndDeletesOnlyOnOkInsertInsertsNothing) {
  REQUIRE_COPY(table, "paradoxdriver/db/HERCULES.DB");
  ChooseTable(table);
  confirm_ = false;
  Press(W().dbG, Qt::Key_Delete, QString(), Qt::ControlModifier);
  // The whole list is compared, so the question must have been asked exactly once; the refused
  // delete leaves all 20 records.
  EXPECT_EQ(questions_, std::vector<QString>{QStringLiteral("Delete record?")});
  EXPECT_EQ(W().T->RecordCount(), 20);
  confirm_ = true;
  Press(W().dbG, Qt::Key_Delete, QString(), Qt::ControlModifier);
  EXPECT_EQ(W().T->RecordCount(), 19);
  Press(W().dbG, Qt::Key_Insert);
  EXPECT_EQ(W().T->RecordCount(), 19);
  // An insert begun but not posted might leave the count at 19, so the state is checked as well.
  EXPECT_EQ(W().T->State(), dsBrowse);
}

}  // namespace
