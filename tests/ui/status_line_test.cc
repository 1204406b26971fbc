// The status bar: the table shown, its record, code page and access; why a
// chosen table is not shown (never in a box); a malformed alias file. And
// the table named on the command line, and Ctrl+Q.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <filesystem>
#include <memory>

#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "mainwindow/status_line.h"
#include "mainwindow/window_keys.h"
#include "paradox/paradox_table.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

TEST_F(WindowTest, StatusBarSaysWhatIsShownOrWhyNot) {
  const std::string memo = Copy("paradoxdriver/fields/memo.db");
  const std::string locked = Copy("rparadox/extdata/biolife.db");
  if (memo.empty() || locked.empty()) GTEST_SKIP() << "samples not found";
  std::filesystem::create_directory(dir_.File("ro"));
  const std::string read_only = testing_support::CopyTable(memo, dir_.File("ro"));
  WriteProtect(read_only);
  // Another program holds the table open for writing.
  std::unique_ptr<paradox::Table> holder;
  paradox::OpenOptions writable;
  writable.writable = true;
  ASSERT_TRUE(paradox::Table::Open(locked, writable, &holder).ok());

  struct Case {
    const char* what;
    std::string path;
    std::vector<QString> passwords;
    const char* status;  // what the bar shows
  };
  const std::vector<Case> kCases = {
      {"shown", memo, {}, "memo.db | Record 1 of 2 | Code page 850"},
      {"read-only", read_only, {}, "memo.db | Record 1 of 2 | Code page 850 | read-only"},
      {"no field the editor shows", Copy("paradoxdriver/fields/ole.db"), {},
       "ole.db: no field the editor can show | Record 1 of 1 | Code page 850"},
      {"no records", Copy("rparadox/extdata/empty.db"), {}, "empty.db: the table has no records"},
      {"password cancelled", Copy("paradoxdriver/encrypt/encrypted35.db"), {}, "encrypted35.db"},
      {"wrong password, then cancelled", Copy("paradoxdriver/encrypt/encrypted35.db"),
       {QStringLiteral("nope")}, "Wrong password for table encrypted35"},
      {"locked", locked, {}, "Table biolife is locked by another program"},
      {"missing", dir_.File("nosuch.db"), {}, "Table file nosuch.db is missing"},
      {"not a table", WriteFile("notes.db", QByteArray("just some text, not a table")), {},
       "notes.db: File is not a Paradox table"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.path.empty()) continue;  // sample not here
    form_ = std::make_unique<TfMain>();
    next_passwords_ = c.passwords;
    ChooseTable(c.path);
    EXPECT_EQ(W().StatusLine->Text(), QString::fromUtf8(c.status));
    EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  }
}

TEST_F(WindowTest, StatusBarFollowsTheCurrentRecord) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  ChooseTable(path);
  W().T->Last();
  EXPECT_EQ(W().StatusLine->Text(), QStringLiteral("memo.db | Record 2 of 2 | Code page 850"));
  W().T->Delete();
  EXPECT_EQ(W().StatusLine->Text(), QStringLiteral("memo.db | Record 1 of 1 | Code page 850"));
}

TEST_F(WindowTest, StatusBarNamesTheMalformedLineOfTheAliasFile) {
  const std::string config = WriteFile("aliases.cfg", QByteArray("[BALDUK]\nPATH /srv\n"));
  env_.Set("LORVANE_ALIASES", config);
  W().Show();
  EXPECT_TRUE(W().StatusLine->Text().contains(QStringLiteral("line 2"))) << W().StatusLine->Text().toStdString();
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, TableNamedOnTheCommandLineOpensAsIfChosen) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  OpenChosenTable(W(), QString::fromStdString(path));
  EXPECT_TRUE(W().T->Active());
  EXPECT_FALSE(W().dbG->isHidden());
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("MEMO"));
  EXPECT_EQ(choosers_shown_, 0);
}

TEST_F(WindowTest, CtrlQClosesTheWindowStoringTheEditFirst) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  ShowWindow();
  ChooseTable(path);
  W().T->Edit();
  W().T->FieldByName(QStringLiteral("MEMO"))->SetAsString(QStringLiteral("kept on quit"));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
  QApplication::sendEvent(W().dbG, &press);
  QApplication::sendEvent(W().dbG, &release);
  QApplication::processEvents();
  EXPECT_FALSE(W().isVisible());
  form_.reset();
  std::unique_ptr<paradox::Table> table;
  ASSERT_TRUE(paradox::Table::Open(path, {}, &table).ok());
  std::string record, memo;
  ASSERT_TRUE(table->ReadRecord(0, &record).ok());
  ASSERT_TRUE(table->ReadBlob(record, table->FieldIndex("MEMO"), &memo).ok());
  EXPECT_EQ(memo, "kept on quit");
}

TEST_F(WindowTest, F1ShowsTheKeysAndTheVersions) {
  QString shown;
  app_.InformHook = [&shown](const QString& text) { shown = text; };
  ShowWindow();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(W().dbG, &press);
  for (const char* part : {"Ctrl+O", "Ctrl+Q", "Ctrl+Delete", "F1", "Lorvane " LORVANE_VERSION, "Qt " QT_VERSION_STR})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part;
}

}  // namespace
}  // namespace ui_testing
