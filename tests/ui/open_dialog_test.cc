#include <gtest/gtest.h>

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

}  // namespace
