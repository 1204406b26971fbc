// Values larger than the engine's piece, streamed from a file by set-blob
// and append FIELD=@PATH and streamed out by blob: they read back as the
// file, byte for byte, in a plain and in a protected table, which then
// pass the check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/value_source.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

std::string Pattern(size_t size, unsigned seed) {
  std::string v(size, '\0');
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<char>((i * 131 + seed) ^ (i >> 12));
  return v;
}

TEST(PdxtoolLargeValue, SetBlobAppendAndBlobStreamTheWholeFile) {
  const std::string protected_sample = testing_support::SamplePath("paradoxdriver/encrypt/encryptedmemo.db");
  if (protected_sample.empty()) GTEST_SKIP() << "sample not found";
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("pass"), "123\n");
  const struct {
    const char* name;
    std::string db;
    std::string field;
    std::vector<std::string> options;
  } kTables[] = {
      {"plain", dir.File("NOTES.DB"), "Note", {}},
      {"protected", testing_support::CopyTable(protected_sample, dir.path()), "TEXT",
       {"--password-file", dir.File("pass")}},
  };
  ASSERT_EQ(RunPdxtool({"create", kTables[0].db, "Id:I;Note:M20"}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"append", kTables[0].db, "Id=1"}).exit_code, 0);
  const std::string first = Pattern(3 * paradox::kValuePiece + 333, 1);
  const std::string second = Pattern(paradox::kValuePiece + 1, 2);
  testing_support::WriteFileBytes(dir.File("first"), first);
  testing_support::WriteFileBytes(dir.File("second"), second);
  for (const auto& t : kTables) {
    SCOPED_TRACE(t.name);
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.end(), t.options.begin(), t.options.end());
      return RunPdxtool(args);
    };
    ToolRun r = run({"set-blob", t.db, "1", t.field, dir.File("first")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = run({"append", t.db, t.field + "=@" + dir.File("second")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string last = std::to_string(Lines(run({"dump", t.db}).out).size());
    r = run({"blob", t.db, "1", t.field});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out == first) << r.out.size();
    r = run({"blob", t.db, last, t.field});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out == second) << r.out.size();
    r = run({"check", t.db});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  }
}

}  // namespace

namespace {

// A file of /proc says it holds 0 bytes: its size is not taken on trust,
// so the value is the whole file, not an empty one.
TEST(PdxtoolLargeValue, AFileShorterThanItHoldsIsStoredWhole) {
  testing_support::TempDir dir;
  const std::string db = dir.File("NOTES.DB");
  ASSERT_EQ(RunPdxtool({"create", db, "Id:I;Note:M20"}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"append", db, "Id=1"}).exit_code, 0);
  for (const auto& args : {std::vector<std::string>{"set-blob", db, "1", "Note", "/proc/self/status"},
                           std::vector<std::string>{"append", db, "Note=@/proc/self/status"}}) {
    ToolRun r = RunPdxtool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  for (const char* recno : {"1", "2"}) {
    const std::string value = RunPdxtool({"blob", db, recno, "Note"}).out;
    EXPECT_EQ(value.rfind("Name:", 0), 0u) << value;
  }
}

}  // namespace
