#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>
#include <string>

#include "dataaccess/database_error.h"
#include "dataaccess/session.h"
#include "tableprocs/procedures.h"
#include "tests/catalogue/scoped_env.h"
#include "tests/support/samples.h"

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each test points the engine at its own alias file.
class AliasFile : public ::testing::Test {
 protected:
  void Use(const std::string& text) {
    testing_support::WriteFileBytes(path_, text);
    env_.Set("LORVANE_ALIASES", path_);
  }
  testing_support::TempDir dir_;
  std::string path_ = dir_.File("aliases.cfg");
  ScopedEnv env_;
};

TEST_F(AliasFile, GetAliasPathCases) {
  struct Case {
    const char* config;
    const char* alias;
    const char* expected;
  };
  const Case kCases[] = {
      {"[BALDUK]\nPATH=C:\\DATA\n", "BALDUK", "C:\\DATA"},
      {"[BALDUK]\nPATH=/srv/date/\n", "BALDUK", "/srv/date/"},   // separator kept
      {"[balduk]\nPATH=/srv/date\n", "BALDUK", "/srv/date"},     // names ignore case
      {"[BALDUK]\nPATH=/home/ion/Bază de date\n", "BALDUK", "/home/ion/Bază de date"},
      {"[OTHER]\nPATH=/srv/other\n", "BALDUK", ""},              // not configured
      {"[BALDUK]\nPATH=\n", "BALDUK", ""},                       // name and '=' alone
      {"[BALDUK]\nP=/x\n", "BALDUK", ""},                        // five characters
      {"[BALDUK]\nP=/xyz\nPATH=/srv\n", "BALDUK", "z"},          // six: the sixth is kept
      {"[BALDUK]\nDRIVER=PARADOX\nPATH=/srv\n", "BALDUK", "R=PARADOX"},  // name not checked
      {"[BALDUK]\n", "BALDUK", ""},                              // no parameters at all
      {"PATH=/srv\n[BALDUK]\nPATH=/srv\n", "BALDUK", ""},        // unreadable configuration
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.config);
    Use(c.config);
    EXPECT_EQ(GetAliasPath(QString::fromUtf8(c.alias)), QString::fromUtf8(c.expected));
  }
}

TEST_F(AliasFile, GetAliasPathWithTheNamedFileMissing) {
  env_.Set("LORVANE_ALIASES", dir_.File("nowhere.cfg"));
  EXPECT_EQ(GetAliasPath("BALDUK"), QString());
}

TEST_F(AliasFile, SessionListsParametersInFileOrderAndReplacesTheList) {
  Use("[BALDUK]\nPATH=/srv/date\nDEFAULT DRIVER=PARADOX\n[X]\nPATH=/x\n");
  EXPECT_TRUE(Session.IsAlias("balduk"));
  EXPECT_FALSE(Session.IsAlias("BALDUK2"));
  QStringList list{"stale line"};
  Session.GetAliasParams("BALDUK", list);
  EXPECT_EQ(list, (QStringList{"PATH=/srv/date", "DEFAULT DRIVER=PARADOX"}));
}

TEST_F(AliasFile, SessionRaisesForUnknownAliasAndBrokenConfiguration) {
  Use("[BALDUK]\nPATH=/srv/date\n");
  QStringList list{"stale line"};
  EXPECT_THROW(Session.GetAliasParams("NOPE", list), EDatabaseError);

  Use("[BALDUK]\nPATH /srv/date\n");
  try {
    Session.IsAlias("BALDUK");
    FAIL() << "a broken configuration must raise";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("line 2")) << e.Message().toStdString();
  }
  EXPECT_THROW(Session.GetAliasParams("BALDUK", list), EDatabaseError);
}

}  // namespace
