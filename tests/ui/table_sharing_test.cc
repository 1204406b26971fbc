// The window next to other programs: it refuses a table another writer
// holds; while it shows a table, readers open and read it and a second
// writer is refused; a store while a reader has the table open fails with
// the one "locked" error and keeps the typed text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "paradox/paradox_table.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

std::string EngineMemo(const std::string& path) {
  std::unique_ptr<paradox::Table> t;
  std::string record, bytes;
  paradox::Status s = paradox::Table::Open(path, {}, &t);
  if (s.ok()) s = t->ReadRecord(0, &record);
  if (s.ok()) s = t->ReadBlob(record, 1, &bytes);
  return s.ok() ? bytes : "<" + s.message() + ">";
}

TEST_F(WindowTest, ReadersShareTheTableTheWindowShows) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  W().Show();
  paradox::OpenOptions o;
  o.writable = true;
  {
    // Another writer (another window) has it: refused silently, as ever.
    std::unique_ptr<paradox::Table> other_window;
    ASSERT_TRUE(paradox::Table::Open(memo, o, &other_window).ok());
    ChooseTable(memo);
    EXPECT_FALSE(W().T->Active());
    EXPECT_TRUE(errors_.empty());
  }
  ChooseTable(memo);
  ASSERT_TRUE(W().T->Active());
  const QString shown = W().T->FieldByName(QStringLiteral("MEMO"))->AsString();
  EXPECT_EQ(QString::fromStdString(EngineMemo(memo)), shown);

  std::unique_ptr<paradox::Table> second_writer;
  EXPECT_TRUE(paradox::Table::Open(memo, o, &second_writer).IsLocked());

  // A reader holds the table while the window stores: one error, text kept.
  std::unique_ptr<paradox::Table> reader;
  ASSERT_TRUE(paradox::Table::Open(memo, {}, &reader).ok());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("Z"));
  QApplication::sendEvent(W().dbM, &press);
  ASSERT_EQ(W().T->State(), dsEdit);
  ChooseTable(memo);  // stores the edit first
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0].text, QStringLiteral("Table memo is locked by another program."));
  EXPECT_EQ(W().T->State(), dsEdit);
  EXPECT_TRUE(W().dbM->toPlainText().contains(QLatin1Char('Z')));

  reader.reset();
  ChooseTable(memo);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(EngineMemo(memo).size(), shown.size() + 1);
}

}  // namespace
