// What the window remembers from one run to the next: the folders of tables
// opened (the chooser's sidebar) and a code page chosen for a table.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <memory>

#include "dataaccess/table.h"
#include "mainwindow/code_page_menu.h"
#include "mainwindow/status_line.h"
#include "mainwindow/table_memory.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

QAction* PageAction(QMenu& menu, int page) {
  for (QAction* a : menu.actions())
    if (a->isCheckable() && a->data().toInt() == page) return a;
  return nullptr;
}

TEST_F(WindowTest, ANewRunListsRecentFoldersAndReadsATableInItsChosenCodePage) {
  REQUIRE_COPY(note, "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB");
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  std::filesystem::create_directory(dir_.File("gone"));
  const std::string gone = testing_support::CopyTable(memo, dir_.File("gone"));
  const QString here = QString::fromStdString(dir_.path());
  const QString gone_dir = QString::fromStdString(dir_.File("gone"));

  ChooseTable(gone);
  ChooseTable(note);
  ChooseTable(dir_.File("nosuch.db"));  // not opened: not remembered
  EXPECT_EQ(W().Memory->RecentFolders(), QStringList({here, gone_dir}));
  ChooseTable(note);
  std::unique_ptr<QMenu> menu(W().CodePages->Menu(&W()));
  PageAction(*menu, 1251)->trigger();
  ASSERT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
  ChooseTable(memo);  // a table read in its header's page shows no mark
  menu.reset();  // owned by the window

  // The next run: nothing of this one is left in the session.
  form_.reset();
  Session.SetTableCodePage(QString::fromStdString(note), 0);
  std::filesystem::remove_all(dir_.File("gone"));
  form_ = std::make_unique<TfMain>();
  EXPECT_EQ(W().Memory->RecentFolders(), QStringList({here, gone_dir}));
  EXPECT_EQ(W().od->SidebarDirs, QStringList({here}));  // a folder that is gone is not offered
  ChooseTable(note);
  EXPECT_EQ(W().T->CodePage(), 1251);
  EXPECT_EQ(W().StatusLine->Text(), QStringLiteral("NOTE1251.DB | Record 1 of 2 | Code page 1251 (chosen)"));

  // Choosing the header's page again forgets the choice.
  menu.reset(W().CodePages->Menu(&W()));
  PageAction(*menu, 1252)->trigger();
  menu.reset();
  form_.reset();
  Session.SetTableCodePage(QString::fromStdString(note), 0);
  form_ = std::make_unique<TfMain>();
  ChooseTable(note);
  EXPECT_EQ(W().T->CodePage(), 1252);
}

TEST_F(WindowTest, RecentFoldersKeepTheLatestEight) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  QStringList expected;
  for (int i = 0; i < TTableMemory::kRecentFolders + 2; ++i) {
    const std::string folder = dir_.File("f" + std::to_string(i));
    std::filesystem::create_directory(folder);
    ChooseTable(testing_support::CopyTable(memo, folder));
    expected.prepend(QString::fromStdString(folder));
  }
  ChooseTable(dir_.File("f5/memo.db"));  // opened again: first, not twice
  expected.removeAll(QString::fromStdString(dir_.File("f5")));
  expected.prepend(QString::fromStdString(dir_.File("f5")));
  EXPECT_EQ(W().Memory->RecentFolders(), expected.mid(0, TTableMemory::kRecentFolders));
}

}  // namespace
}  // namespace ui_testing
