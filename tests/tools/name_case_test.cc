// The TABLE operand in another letter case than the .DB on disk: every
// command finds the table as it finds its other files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Runs each command twice on one copied table, first by its exact file name and then in lower
// case, and expects the same output and exit status both times. Other tests cover the two limits
// of that leniency: an exact match wins over a neighbour that differs only in case, and a name
// that matches nothing still fails. The comparison needs a file system that tells letter cases
// apart.
TEST(PdxtoolNameCase, CommandsTakeTheTableNameInAnyCase) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string exact = testing_support::CopyTable(src, dir.path());
  const std::string lower = dir.File("customer.db");
  testing_support::WriteFileBytes(dir.File("v"), "new comment");
  struct Case {
    std::vector<std::string> args;  // "T" stands for the table
  } cases[] = {
      {{"info", "T"}},
      {{"dump", "T", "--blobs"}},
      {{"blob", "T", "1", "Comments"}},
      {{"check", "T"}},
      {{"export-blobs", "T", "Comments", dir.File("out")}},
      {{"set-blob", "T", "2", "Comments", dir.File("v")}},
  };
  // The commands share one table, so the writing one, set-blob, stands last and the reads before
  // it see the sample's own values.
  for (const Case& c : cases) {
    auto with = [&](const std::string& table) {
      std::vector<std::string> args = c.args;
      for (std::string& a : args)
        if (a == "T") a = table;
      return args;
    };
    // Cleared before both runs, so that the second export starts without the first one's files,
    // just as the first did.
    std::filesystem::remove_all(dir.File("out"));
    ToolRun want = RunPdxtool(with(exact));
    std::filesystem::remove_all(dir.File("out"));
    ToolRun got = RunPdxtool(with(lower));
    EXPECT_EQ(got.exit_code, 0) << testing::PrintToString(c.args) << got.err;
    EXPECT_EQ(got.exit_code, want.exit_code) << testing::PrintToString(c.args);
    EXPECT_TRUE(got.out == want.out) << testing::PrintToString(c.args);
  }
  EXPECT_EQ(RunPdxtool({"blob", exact, "2", "Comments"}).out, "new comment");
  EXPECT_FALSE(std::filesystem::exists(lower)) << "no second table is made";
}

TEST(PdxtoolNameCase, TheExactSpellingComesFirst) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string exact = testing_support::CopyTable(src, dir.path());
  // A second table whose .DB differs from the first only in letter case.
  REQUIRE_SAMPLE(other, "paradoxdriver/db/HERCULES.DB");
  // Only the .DB is copied, so both tables now lie in one folder as CUSTOMER.DB and Customer.db,
  // and each name must give its own table's info.
  std::filesystem::copy_file(other, dir.File("Customer.db"));
  EXPECT_EQ(RunPdxtool({"info", dir.File("Customer.db")}).out, RunPdxtool({"info", other}).out);
  EXPECT_EQ(RunPdxtool({"info", exact}).out, RunPdxtool({"info", src}).out);
}

TEST(PdxtoolNameCase, AMissingTableIsStillMissing) {
  testing_support::TempDir dir;
  ToolRun r = RunPdxtool({"info", dir.File("nothing.db")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("nothing.db is missing"), std::string::npos) << r.err;
}

}  // namespace
