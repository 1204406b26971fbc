#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "controls/open_dialog.h"
#include "tests/ui/window_fixture.h"

namespace {

TEST(OpenDialog, StartingDirectoryDropsOneTrailingSeparatorUnlessAfterAColon) {
  struct Case {
    const char* given;
    const char* stored;
  };
  const Case kCases[] = {
      {"C:\\DATA\\", "C:\\DATA"}, {"C:\\DATA", "C:\\DATA"},     {"C:\\", "C:\\"},
      {"C:\\DATA\\\\", "C:\\DATA\\"}, {"/srv/date/", "/srv/date"}, {"/srv/date", "/srv/date"},
      {"/", "/"},                 {"", ""},                     {"C:/", "C:/"},
  };
  TOpenDialog dialog;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.given);
    dialog.SetInitialDir(QString::fromUtf8(c.given));
    EXPECT_EQ(dialog.InitialDir(), QString::fromUtf8(c.stored));
  }
}

TEST(OpenDialog, FilterBecomesNameFilters) {
  TOpenDialog dialog;
  dialog.Filter = QStringLiteral("*.db : Tabele paradox|*.db");
  EXPECT_EQ(dialog.NameFilters(), QStringList{QStringLiteral("*.db : Tabele paradox (*.db)")});
  dialog.Filter = QStringLiteral("*.bmp ; *.png|*.bmp;*.png|All|*");
  EXPECT_EQ(dialog.NameFilters(),
            (QStringList{QStringLiteral("*.bmp ; *.png (*.bmp *.png)"), QStringLiteral("All (*)")}));
}

TEST(OpenDialog, ConfirmingRaisesCanCloseWithTheFileCancellingDoesNot) {
  ui_testing::QtApp();
  TApplication app;
  Application = &app;
  QString answer;
  app.ChooseFileHook = [&](TOpenDialog&) { return answer; };
  TOpenDialog dialog;
  QStringList seen;
  dialog.OnCanClose = [&](bool&) { seen << dialog.FileName; };

  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(seen.isEmpty());

  answer = QStringLiteral("/nowhere/typed.db");  // need not exist
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(seen, QStringList{answer});
  EXPECT_EQ(dialog.FileName, answer);
  Application = nullptr;
}

// The file dialog itself: confirming a name that does not exist raises
// OnCanClose while the dialog is still open, and CanClose = false keeps it open.
TEST(OpenDialog, FileDialogRaisesCanCloseBeforeClosing) {
  ui_testing::QtApp();
  testing_support::TempDir dir;
  TApplication app;
  Application = &app;
  TOpenDialog dialog;
  dialog.Filter = QStringLiteral("*.db : Tabele paradox|*.db");
  dialog.SetInitialDir(QString::fromStdString(dir.path()) + "/");
  const QString typed = QString::fromStdString(dir.File("typed.db"));
  int raised = 0;
  bool keep_open = true;
  dialog.OnCanClose = [&](bool& CanClose) {
    ++raised;
    EXPECT_EQ(dialog.FileName, typed);
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->directory().absolutePath(), QString::fromStdString(dir.path()));
    if (keep_open) CanClose = false;
  };
  auto confirm = [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    shown->selectFile(typed);
    QMetaObject::invokeMethod(shown, "accept", Qt::DirectConnection);
  };
  QTimer::singleShot(0, [&] {
    confirm();  // refused by the handler: the dialog stays
    EXPECT_NE(QApplication::activeModalWidget(), nullptr);
    keep_open = false;
    confirm();
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(raised, 2);

  QTimer::singleShot(0, [&] {
    if (auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) shown->reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(raised, 2);
  Application = nullptr;
}

}  // namespace
