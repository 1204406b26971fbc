// Whole-table commands hold a block or a piece at a time, never the table:
// the peak memory of `check` and of `protect`/`unprotect` stays far below
// the size of the tables they go through. Skipped under the sanitizers,
// whose own bookkeeping makes a process's peak meaningless.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "paradox/coding.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/sanitizers.h"
#include "tests/support/synthetic_table.h"

namespace {

using testing_support::kSanitized;

// Far above what the commands need (a few MB beside the program itself),
// far below the tables below.
constexpr long kPeakLimitKb = 32 * 1024;

struct PeakRun {
  int exit_code = -1;
  long peak_kb = 0;  // the child's own peak resident size
};

// Runs pdxtool with its output thrown away and takes its peak from wait4,
// which reports that child alone. A forked child starts with this process's
// resident pages, so the free heap goes back to the system first (vfork,
// behind posix_spawn, would count this process's own peak).
PeakRun RunMeasured(const std::vector<std::string>& args) {
  std::vector<std::string> argv_strings = {PDXTOOL_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  malloc_trim(0);
  PeakRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open("/dev/null", O_WRONLY);
    if (out < 0 || dup2(out, 1) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_kb = usage.ru_maxrss;
  }
  return run;
}

TEST(WholeTableMemory, CheckOfAMillionRecordsHoldsNoRecord) {
  if (kSanitized) GTEST_SKIP() << "peak memory is not measured under the sanitizers";
  testing_support::TempDir dir;
  testing_support::SyntheticTable table;
  table.fields = {{"Id", 0x04, 4}, {"Name", 0x01, 60}};
  table.block_size_code = 32;
  table.record_count = 1000000;
  table.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i) + 1);
    r[4] = static_cast<char>('a' + i % 26);
  };
  const std::string path = dir.File("BIG.DB");
  testing_support::WriteFileBytes(path, table.Build());
  const PeakRun run = RunMeasured({"check", path});
  EXPECT_EQ(run.exit_code, 0);
  // 64 MB of records: the check used to hold every one of them.
  EXPECT_LT(run.peak_kb, kPeakLimitKb);
}

TEST(WholeTableMemory, ProtectAndUnprotectOfALargeValueCopyInPieces) {
  if (kSanitized) GTEST_SKIP() << "peak memory is not measured under the sanitizers";
  testing_support::TempDir dir;
  const std::string path = dir.File("LARGE.DB");
  paradox::TableSpec spec;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Notes", paradox::FieldType::kMemo, 20}};
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
  {
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    std::string memo(48 << 20, '\0');
    for (size_t i = 0; i < memo.size(); ++i) memo[i] = static_cast<char>('a' + i * 7 % 26);
    ASSERT_TRUE(t->AppendRecord({{1, memo}}).ok());
  }
  testing_support::WriteFileBytes(dir.File("password"), "secret\n");
  PeakRun run = RunMeasured({"protect", path, "--password-file", dir.File("password")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_LT(run.peak_kb, kPeakLimitKb);
  run = RunMeasured({"unprotect", path, "--password-file", dir.File("password")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_LT(run.peak_kb, kPeakLimitKb);
  EXPECT_EQ(RunMeasured({"check", path}).exit_code, 0);
}

}  // namespace
