// pdxtool create: an existing table is refused unless --replace is given,
// and then only when no other program holds it; names lookup could not
// tell apart are refused; code page 936 is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Runs `pdxtool create` in temporary folders and judges it by exit code, message and the files
// left behind. The replace test follows one table through a refusal, a refusal while this process
// holds it open, and a successful replacement, so its steps must stay in this order. The second
// test tries field names and a code page in one shared folder, then counts the files there.
TEST(PdxtoolCreate, AnExistingTableIsReplacedOnlyWhenAskedAndNotHeld) {
  testing_support::TempDir dir;
  const std::string db = dir.File("T.DB");
  ASSERT_EQ(RunPdxtool({"create", db, "Id:+;Notes:M20", "--key", "1"}).exit_code, 0);
  // Puts a record into the table, so that a refusal that damaged the data would show in the folder
  // comparison.
  ASSERT_EQ(RunPdxtool({"append", db, "Notes=kept"}).exit_code, 0);
  const auto before = testing_support::ReadFolder(dir.path());
  ASSERT_EQ(before.size(), 3u);  // .DB .MB .PX

  ToolRun r = RunPdxtool({"create", db, "Name:A10"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pdxtool: Table T already exists\n");
  {
    // The scope closes this table before the last create, which would otherwise be refused as
    // well.
    std::unique_ptr<paradox::Table> holder;
    ASSERT_TRUE(paradox::Table::Open(db, {}, &holder).ok());
    r = RunPdxtool({"create", db, "Name:A10", "--replace"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "pdxtool: Table T is locked by another program\n");
  }
  // Names and contents must both be unchanged after the two refusals.
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);

  r = RunPdxtool({"create", db, "Name:A10", "--replace"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The new layout has neither a memo nor a key, so the old .MB and .PX must be gone too.
  EXPECT_EQ(testing_support::ReadFolder(dir.path()).size(), 1u);
  EXPECT_EQ(RunPdxtool({"dump", db}).out, "");
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
}

TEST(PdxtoolCreate, NamesAndCodePages) {
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    // A part of the error output. The empty string is found in any output, so the accepted case
    // rests on its exit code.
    const char* message;
  } cases[] = {
      {{"create", dir.File("A.DB"), "Id:I;ID:A5"}, 1, "Field name ID is used twice"},
      {{"create", dir.File("B.DB"), "Name:A5;name:M20"}, 1, "Field name name is used twice"},
      {{"create", dir.File("C.DB"), "Line\nBreak:A5"}, 1, "control character"},
      {{"create", dir.File("D.DB"), "\x1b[31mRed:A5"}, 1, "control character"},
      {{"--codepage", "936", "create", dir.File("E.DB"), "Id:I;Name:A10;Notes:M20"}, 0, ""},
  };
  for (const Case& c : cases) {
    ToolRun r = RunPdxtool(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const std::vector<std::string> info = Lines(RunPdxtool({"info", dir.File("E.DB")}).out);
  ASSERT_GE(info.size(), 3u);
  EXPECT_EQ(info[1].rfind("code page: 936", 0), 0u) << info[1];
  EXPECT_EQ(info[2], "sort order: china");
  // The four refused creates ran in this folder as well, so this count also shows that they left
  // nothing.
  EXPECT_EQ(testing_support::ReadFolder(dir.path()).size(), 2u);  // E.DB, E.MB
}

}  // namespace
