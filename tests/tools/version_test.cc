// pdxtool --version: the project's version, from CMake, alone on stdout.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/run_pdxtool.h"

namespace {

TEST(PdxtoolVersion, PrintsTheProjectVersionAndExitsZero) {
  ToolRun r = RunPdxtool({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string("pdxtool ") + LORVANE_VERSION + "\n");
  EXPECT_EQ(r.err, "");
  // After a command it is that command's operand, refused like any other.
  r = RunPdxtool({"dump", "--version"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
}

}  // namespace
