// pdxtool exit statuses: 2 with usage text for malformed command lines,
// 1 with one "pdxtool: ..." line for every other failure.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Runs pdxtool with arguments that must fail and checks exit code, standard output and standard
// error together. A command line that cannot be parsed exits with 2, while one that is well formed
// but cannot be carried out exits with 1; in both cases nothing may reach standard output.
// Password-protected tables get a test of their own because their message is compared in full.
TEST(PdxtoolErrors, MalformedCommandLinesExitTwoWithUsage) {
  REQUIRE_SAMPLE(table, "paradox-reader/data/testtab.DB");
  // Values outside the accepted range count as malformed, not as failed lookups: record 0 and -1,
  // code page 0 and 65536, which no longer fits 16 bits. The long record number exceeds 64 bits,
  // so the parser has to notice overflow rather than wrap to some valid record.
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"frobnicate", table},
      {"--bogus", "info", table},
      {"info"},
      {"info", table, table},
      {"dump"},
      {"dump", table, "--blob"},
      {"blob", table, "1"},
      {"blob", table, "1", "MEMO", "extra"},
      {"blob", table, "one", "MEMO"},
      {"blob", table, "0", "MEMO"},
      {"blob", table, "-1", "MEMO"},
      {"--codepage", "abc", "info", table},
      {"--codepage", "0", "info", table},
      {"--codepage", "1252x", "info", table},
      {"--codepage", "65536", "info", table},
      {"blob", table, "99999999999999999999999", "MEMO"},
      {"info", table, "--codepage"},
  };
  for (const auto& args : kCases) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    ToolRun run = RunPdxtool(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("pdxtool: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("usage: pdxtool"), std::string::npos) << run.err;
  }
  // Asking for help is a success, and its text goes to standard output instead of standard error.
  ToolRun help = RunPdxtool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* command : {"info TABLE", "dump TABLE", "blob TABLE RECNO FIELD"})
    EXPECT_NE(help.out.find(command), std::string::npos) << help.out;
}

TEST(PdxtoolErrors, FailuresExitOneWithOneLine) {
  REQUIRE_SAMPLE(table, "paradox-reader/data/testtab.DB");
  REQUIRE_SAMPLE(readme, "README.md");
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* says;  // a part of the message
  };
  // These arguments have the right form and fail later. The table has five records, so 6 is the
  // first number past its end, and 999 is an acceptable number that names no supported code page.
  const std::vector<Case> kCases = {
      {{"info", dir.File("missing.db")}, "missing.db"},
      {{"dump", readme}, "not a Paradox table"},
      {{"blob", table, "6", "MEMO"}, "record 6"},
      {{"blob", table, "1", "NOSUCH"}, "NOSUCH"},
      {{"blob", table, "1", "ALPHA"}, "not a BLOB field"},
      {{"--codepage", "999", "info", table}, "code page 999"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.says);
    ToolRun run = RunPdxtool(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("pdxtool: ", 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Leaves out the first letter to match both "Encrypt" and "encrypt": these failures must not
    // be put down to encryption.
    EXPECT_EQ(run.err.find("ncrypt"), std::string::npos) << run.err;
  }
}

TEST(PdxtoolErrors, ProtectedTablesWithoutAPasswordGiveTheirOwnError) {
  for (const char* sample : {"paradoxdriver/encrypt/encrypted35.db", "paradoxdriver/encrypt/encryptedmemo.db"}) {
    SCOPED_TRACE(sample);
    std::string path = testing_support::SamplePath(sample);
    if (path.empty()) GTEST_SKIP() << "sample not found: " << sample;
    // The message names the table by its file name without folder or extension, such as
    // encrypted35.
    const std::string name = std::filesystem::path(path).stem().string();
    // Both commands must give the same message, so the wording does not depend on which one opened
    // the table.
    for (const char* command : {"dump", "check"}) {
      ToolRun run = RunPdxtool({command, path});
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "pdxtool: Table " + name + " is protected by a password\n");
    }
  }
}

}  // namespace
