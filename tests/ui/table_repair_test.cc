// "Check table…" and "Repair table…" from the grid's context menu: the
// problems in a box, a repair asked first, cancellable with nothing
// changed, its report shown and the repaired table opened again.
#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <cstring>

#include "dataaccess/table.h"
#include "mainwindow/grid_menu.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

class TableRepair : public WindowTest {
 protected:
  // CUSTOMER with a header that counts three records more than it holds.
  std::string DamagedTable() {
    const std::string path = Copy("paradoxdriver/db/CUSTOMER.DB");
    if (path.empty()) return path;
    std::string bytes = testing_support::ReadFileBytes(path);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 6, 4);
    count += 3;
    std::memcpy(bytes.data() + 6, &count, 4);
    testing_support::WriteFileBytes(path, bytes);
    return path;
  }
  void Trigger(const QString& text) {
    QMenu menu;
    W().GridMenu->Fill(menu, 0, nullptr);
    for (QAction* a : menu.actions()) {
      if (a->text() == text) {
        ASSERT_TRUE(a->isEnabled()) << text.toStdString();
        a->trigger();
        return;
      }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
  }
  QStringList DamagedFolders() {
    return QDir(QString::fromStdString(dir_.path())).entryList({QStringLiteral("CUSTOMER.damaged-*")}, QDir::Dirs);
  }
};

TEST_F(TableRepair, ChecksRepairsWhenAskedAndOpensTheRepairedTable) {
  const std::string path = DamagedTable();
  if (path.empty()) GTEST_SKIP() << "samples not found";
  ChooseTable(path);
  ASSERT_TRUE(W().T->Active());
  Trigger(QStringLiteral("Check table…"));
  ASSERT_EQ(informed_.size(), 1u);
  EXPECT_TRUE(informed_[0].startsWith(
      QStringLiteral("Problems found in CUSTOMER.DB:\nCUSTOMER.DB: chain holds 20 records, header says 23")))
      << informed_[0].toStdString();

  // Not confirmed: nothing changes.
  const auto before = testing_support::ReadFolder(dir_.path());
  confirm_ = false;
  Trigger(QStringLiteral("Repair table…"));
  EXPECT_EQ(questions_, std::vector<QString>{QStringLiteral("Repair table CUSTOMER.DB?")});
  EXPECT_EQ(testing_support::ReadFolder(dir_.path()), before);
  EXPECT_TRUE(W().T->Active());

  // Cancelled at the progress dialog: nothing changes, the table is back.
  confirm_ = true;
  app_.ProgressHook = [](qint64, qint64) { return false; };
  Trigger(QStringLiteral("Repair table…"));
  EXPECT_EQ(testing_support::ReadFolder(dir_.path()), before);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(informed_.size(), 1u);

  app_.ProgressHook = nullptr;
  W().T->MoveTo(4);
  Trigger(QStringLiteral("Repair table…"));
  ASSERT_EQ(informed_.size(), 2u);
  EXPECT_TRUE(informed_[1].startsWith(QStringLiteral("Repair of CUSTOMER.DB:\n"))) << informed_[1].toStdString();
  EXPECT_TRUE(informed_[1].contains(QStringLiteral("records salvaged from the chain: 20")));
  EXPECT_TRUE(informed_[1].contains(QStringLiteral("the damaged files are kept in")));
  EXPECT_EQ(DamagedFolders().size(), 1);
  ASSERT_TRUE(W().T->Active());
  EXPECT_EQ(W().T->RecordCount(), 20);
  EXPECT_FALSE(W().dbG->isHidden());

  Trigger(QStringLiteral("Check table…"));
  ASSERT_EQ(informed_.size(), 3u);
  EXPECT_EQ(informed_[2], QStringLiteral("No problems found in CUSTOMER.DB."));
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
}

}  // namespace
}  // namespace ui_testing
