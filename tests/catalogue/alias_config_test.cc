#include "paradox/alias_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/catalogue/scoped_env.h"
#include "tests/support/samples.h"

namespace {

using paradox::AliasConfig;
using Lines = std::vector<std::string>;

Lines ParamsOf(const AliasConfig& config, const std::string& alias) {
  Lines lines;
  paradox::Status s = config.Params(alias, &lines);
  EXPECT_TRUE(s.ok()) << s.message();
  return lines;
}

TEST(AliasConfig, ParsesSectionsInOrderIgnoringCommentsAndBlanks) {
  const std::string text =
      "\xEF\xBB\xBF; aliases of this machine\r\n"
      "# second comment style\n"
      "\n"
      "[BALDUK]\r\n"
      "  PATH = /srv/date/balduk  \n"
      "DEFAULT DRIVER=PARADOX\n"
      "ENABLE BCD=FALSE\n"
      "[ Arhiva ]\n"
      "PATH=/srv/arhiva;old#1\n"
      "[EMPTY]\n";
  AliasConfig config;
  paradox::Status s = AliasConfig::Parse(text, "test.cfg", &config);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(config.Names(), (Lines{"BALDUK", "Arhiva", "EMPTY"}));
  EXPECT_EQ(ParamsOf(config, "BALDUK"),
            (Lines{"PATH=/srv/date/balduk", "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));
  // Only whole lines are comments: a path may hold ';' and '#'.
  EXPECT_EQ(ParamsOf(config, "ARHIVA"), (Lines{"PATH=/srv/arhiva;old#1"}));
  EXPECT_EQ(ParamsOf(config, "empty"), Lines{});
  EXPECT_TRUE(config.IsAlias("balduk"));
  EXPECT_TRUE(config.IsAlias("bAlDuK"));
  EXPECT_FALSE(config.IsAlias("BALDU"));
  EXPECT_FALSE(config.IsAlias(""));
  Lines untouched{"x"};
  EXPECT_TRUE(config.Params("NOPE", &untouched).IsNotFound());
}

TEST(AliasConfig, MalformedLinesNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case kCases[] = {
      {"PATH=/x\n", "cfg line 1:"},                        // before any section
      {"; c\n[A]\nPATH /x\n", "cfg line 3:"},              // no '='
      {"[A]\n=value\n", "cfg line 2:"},                    // no name
      {"[A\nPATH=/x\n", "cfg line 1:"},                    // unclosed section
      {"\n\n[ ]\n", "cfg line 3:"},                        // empty alias name
      {"[A]\nPATH=/x\n[a]\nPATH=/y\n", "cfg line 3:"},     // same alias twice
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    AliasConfig config;
    paradox::Status s = AliasConfig::Parse(c.text, "cfg", &config);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message().rfind(c.where, 0), 0u) << s.message();
  }
}

class AliasConfigLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Unset("LORVANE_ALIASES");
    env_.Set("XDG_CONFIG_HOME", dir_.File("xdg"));
    env_.Set("HOME", dir_.File("home"));
  }
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testing_support::WriteFileBytes(path, text);
  }
  testing_support::TempDir dir_;
  ScopedEnv env_;
};

TEST_F(AliasConfigLocation, VariableThenUserFileThenSystemFile) {
  const std::string xdg_file = dir_.File("xdg/lorvane/aliases.cfg");
  const std::string home_file = dir_.File("home/.config/lorvane/aliases.cfg");
  EXPECT_EQ(AliasConfig::DefaultPath(), "/etc/lorvane/aliases.cfg");

  Write(home_file, "[HOME]\n");
  EXPECT_EQ(AliasConfig::DefaultPath(), "/etc/lorvane/aliases.cfg");  // XDG_CONFIG_HOME wins over HOME
  env_.Unset("XDG_CONFIG_HOME");
  EXPECT_EQ(AliasConfig::DefaultPath(), home_file);

  env_.Set("XDG_CONFIG_HOME", dir_.File("xdg"));
  Write(xdg_file, "[BALDUK]\nPATH=/from/xdg\n");
  EXPECT_EQ(AliasConfig::DefaultPath(), xdg_file);
  AliasConfig config;
  ASSERT_TRUE(AliasConfig::LoadDefault(&config).ok());
  EXPECT_EQ(ParamsOf(config, "BALDUK"), Lines{"PATH=/from/xdg"});

  env_.Set("LORVANE_ALIASES", dir_.File("named.cfg"));
  EXPECT_EQ(AliasConfig::DefaultPath(), dir_.File("named.cfg"));
}

TEST_F(AliasConfigLocation, NoFileAnywhereIsAnEmptyConfigurationButANamedFileMustExist) {
  if (std::filesystem::exists("/etc/lorvane/aliases.cfg"))
    GTEST_SKIP() << "this machine has a system alias file";
  AliasConfig config;
  ASSERT_TRUE(AliasConfig::Parse("[OLD]\n", "x", &config).ok());
  paradox::Status s = AliasConfig::LoadDefault(&config);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(config.Names().empty());

  env_.Set("LORVANE_ALIASES", dir_.File("missing.cfg"));
  s = AliasConfig::LoadDefault(&config);
  EXPECT_TRUE(s.IsNotFound()) << s.message();
  EXPECT_NE(s.message().find("missing.cfg"), std::string::npos) << s.message();
}

}  // namespace
