// pdxtool append: every value is taken whole and exactly, or refused with
// the field named and no file touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

constexpr const char* kSpec =
    "Title:A10;Day:D;Clock:T;Stamp:@;Code:Y5;Small:S;Big:I;Real:N;Dec:#2;Flag:L;Notes:M20";

class PdxtoolAppend : public testing::Test {
 protected:
  void SetUp() override {
    ToolRun r = RunPdxtool({"create", db_, kSpec});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  testing_support::TempDir dir_;
  const std::string db_ = dir_.File("VALUES.DB");
};

TEST_F(PdxtoolAppend, ValuesThatAreNotWhollyTheirFormOrDoNotFitAreRefused) {
  const std::vector<std::string> cases = {
      "Day=2023-02-31",  "Day=2023-01-01x", "Day=2023-1-01",     "Day=23-01-01",
      "Day=40000-01-01", "Day=",            "Clock=25:61:61",    "Clock=24:00:00",
      "Clock=12:00",     "Clock=12:00:00.5", "Stamp=2020-02-30T00:00:00", "Stamp=2020-02-01",
      "Code=00112233445566778899",          "Code=-1",           "Code=0x",
      "Code=abc",        "Small=40000",     "Small=-1x",         "Small=99999999999999999999",
      "Small= 5",        "Big=2147483648",  "Real=1e999",        "Real=nan",
      "Real=12abc",      "Real=+5",         "Dec=1.234",         "Dec=1e3",
      "Flag=yes",        "Title=ABCDEFGHIJK",
  };
  const auto before = testing_support::ReadFolder(dir_.path());
  for (const std::string& value : cases) {
    ToolRun r = RunPdxtool({"append", db_, value});
    EXPECT_NE(r.exit_code, 0) << value;
    const std::string field = value.substr(0, value.find('='));
    EXPECT_NE(r.err.find("value of " + field), std::string::npos) << value << ": " << r.err;
  }
  ToolRun twice = RunPdxtool({"append", db_, "Title=one", "title=two"});
  EXPECT_EQ(twice.exit_code, 2);
  EXPECT_NE(twice.err.find("field Title is given twice"), std::string::npos) << twice.err;
  EXPECT_EQ(testing_support::ReadFolder(dir_.path()), before);
}

TEST_F(PdxtoolAppend, ValuesComeBackFromDumpAsGiven) {
  struct Case {
    const char* arg;
    const char* member;  // as dump writes it
  } cases[] = {
      {"Day=0000-01-01", "\"Day\": \"0000-01-01\""},  // before 1 March of year 0
      {"Day=0000-02-29", "\"Day\": \"0000-02-29\""},
      {"Day=0000-03-01", "\"Day\": \"0000-03-01\""},
      {"Day=-0001-12-31", "\"Day\": \"-0001-12-31\""},
      {"Day=-0400-02-29", "\"Day\": \"-0400-02-29\""},
      {"Day=2000-02-29", "\"Day\": \"2000-02-29\""},
      {"Day=32767-12-31", "\"Day\": \"32767-12-31\""},
      {"Clock=23:59:59.999", "\"Clock\": \"23:59:59.999\""},
      {"Clock=00:00:00", "\"Clock\": \"00:00:00\""},
      {"Stamp=-0001-12-31T01:00:00", "\"Stamp\": \"-0001-12-31T01:00:00\""},
      {"Stamp=2020-02-01T01:00:01.042", "\"Stamp\": \"2020-02-01T01:00:01.042\""},
      {"Code=ff0A", "\"Code\": \"/woAAAA=\""},
      {"Small=-32767", "\"Small\": -32767"},
      {"Big=2147483647", "\"Big\": 2147483647"},
      {"Real=-2.5e-300", "\"Real\": -2.5e-300"},
      {"Dec=-1.25", "\"Dec\": \"-1.25\""},
      {"Title=@home", "\"Title\": \"@home\""},
  };
  for (const Case& c : cases) {
    ToolRun r = RunPdxtool({"append", db_, c.arg});
    ASSERT_EQ(r.exit_code, 0) << c.arg << ": " << r.err;
  }
  ToolRun dump = RunPdxtool({"dump", db_});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  std::vector<std::string> lines = Lines(dump.out);
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find(cases[i].member), std::string::npos) << cases[i].arg << " -> " << lines[i];
}

// A 936 table is read with a stand-in code page: text beyond ASCII would be
// stored in the stand-in's bytes, which mean other characters in 936.
TEST(PdxtoolAppendText, BeyondAsciiNeedsTheCodePageNamedWhenTheTablesOwnIsNotKnown) {
  testing_support::TempDir dir;
  const std::string db = dir.File("GB.DB");
  ASSERT_EQ(RunPdxtool({"--codepage", "936", "create", db, "Title:A10;Notes:M20"}).exit_code, 0);
  const auto before = testing_support::ReadFolder(dir.path());
  for (const char* value : {"Title=café", "Notes=café"}) {
    ToolRun r = RunPdxtool({"append", db, value});
    EXPECT_EQ(r.exit_code, 1) << value;
    EXPECT_NE(r.err.find("code page 936"), std::string::npos) << r.err;
  }
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
  EXPECT_EQ(RunPdxtool({"append", db, "Title=cafe", "Notes=plain"}).exit_code, 0);
  EXPECT_EQ(RunPdxtool({"--codepage", "1252", "append", db, "Title=café"}).exit_code, 0);
  EXPECT_EQ(Lines(RunPdxtool({"dump", db}).out).size(), 2u);
}

// A fresh 1252 table keyed on an Alpha field takes records in its default
// sort order (ANSIINTL, lower case before upper case), and refuses a key
// that sorts before the last one.
TEST(PdxtoolAppendKeyed, AlphaKeysFollowTheTablesSortOrder) {
  testing_support::TempDir dir;
  const std::string db = dir.File("NAMES.DB");
  ASSERT_EQ(RunPdxtool({"create", db, "Name:A20;Qty:I", "--key", "1"}).exit_code, 0);
  // "Banana" and "cherrY" sort before their lower-case forms bytewise.
  for (const char* name : {"Name=Apple", "Name=banana", "Name=Banana", "Name=cherry", "Name=cherrY"}) {
    ToolRun r = RunPdxtool({"append", db, name, "Qty=1"});
    EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
  }
  const auto before = testing_support::ReadFolder(dir.path());
  // Bytewise these two come after "cherrY"; Ä weighs as AE, ç as c.
  for (const char* name : {"Name=Äpfel", "Name=ça va"}) {
    ToolRun r = RunPdxtool({"append", db, name});
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_NE(r.err.find("after the last key"), std::string::npos) << name << ": " << r.err;
  }
  ToolRun again = RunPdxtool({"append", db, "Name=cherrY"});
  EXPECT_NE(again.err.find("the key exists already"), std::string::npos) << again.err;
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
  ToolRun check = RunPdxtool({"check", db});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

// The file named by set-blob or @PATH must be a regular file read to its
// end; anything else stores nothing.
TEST_F(PdxtoolAppend, ValueFilesThatCannotBeReadWholeStoreNothing) {
  ASSERT_EQ(RunPdxtool({"append", db_, "Title=one"}).exit_code, 0);
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_.path();
  const std::string unreadable = "/proc/self/mem";  // a regular file whose reads fail
  const std::vector<std::vector<std::string>> cases = {
      {"set-blob", db_, "1", "Notes", folder},   {"append", db_, "Notes=@" + folder},
      {"set-blob", db_, "1", "Notes", fifo},     {"append", db_, "Notes=@" + fifo},
      {"set-blob", db_, "1", "Notes", unreadable}, {"append", db_, "Notes=@" + unreadable},
  };
  const auto before = testing_support::ReadFolder(dir_.path());
  for (const auto& args : cases) {
    ToolRun r = RunPdxtool(args);
    EXPECT_EQ(r.exit_code, 1) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("cannot read " + args.back().substr(args.back().find('@') + 1)), std::string::npos)
        << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
  EXPECT_EQ(testing_support::ReadFolder(dir_.path()), before);
}

}  // namespace
