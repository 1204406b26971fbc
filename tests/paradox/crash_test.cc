// Power cuts during writes: the change is stopped after every possible
// number of file changes (the cut write leaving part of its bytes), or the
// writing process is killed at random moments; the table must then open,
// pass the check and hold either the old values or the new ones.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "paradox/table_impl.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;
using testing_support::TableValues;

struct Scenario {
  const char* name;
  const char* sample;
  std::function<paradox::Status(paradox::Table&)> change;
  std::function<paradox::Status(paradox::Table&)> prepare = nullptr;  // done before, uncut
  const char* password = "";
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) { return os << s.name; }

// A value larger than a piece, streamed from a source in several writes:
// `size` bytes of `fill` into `field` of `record`, or of a new record (-1).
paradox::Status Streamed(paradox::Table& t, int64_t record, int field, size_t size, char fill) {
  const std::string value(size, fill);
  paradox::MemoryValueSource source(value);
  const paradox::FieldUpdate update{field, {}, &source};
  return record < 0 ? t.AppendRecord({update}) : t.UpdateRecord(uint64_t(record), {update});
}

constexpr size_t kSeveralPieces = 3 * paradox::kValuePiece + 1000;

// memo.db: Id(+4) MEMO(M250); record 0 is 555 bytes in the .MB, record 1 is 12 bytes inline.
const Scenario kScenarios[] = {
    {"MemoInlineToMb", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.UpdateRecord(1, {{1, std::string(1000, 'a')}}); }},
    {"MemoMbToMb", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.UpdateRecord(0, {{1, std::string(5000, 'b')}}); }},
    {"MemoMbToInline", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.UpdateRecord(0, {{1, "short"}}); }},
    {"MemoIntoListedFreeRun", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.UpdateRecord(0, {{1, std::string(6000, 'z')}}); },
     [](paradox::Table& t) {  // leaves a listed free run of 2 blocks
       paradox::Status s = t.UpdateRecord(0, {{1, std::string(5000, 'y')}});
       return s.ok() ? t.UpdateRecord(0, {{1, std::string(600, 'x')}}) : s;
     }},
    {"DeleteKeyedWithIndexes", "paradoxdriver/db/CUSTOMER.DB",
     [](paradox::Table& t) { return t.DeleteRecord(0); }},
    {"DeleteEmptyingBlock", "paradoxdriver/db/CUSTOMER.DB",
     [](paradox::Table& t) { return t.DeleteRecord(5); },
     [](paradox::Table& t) {  // blocks of 5 records: leave one in the second block
       for (int i = 0; i < 4; ++i) {
         paradox::Status s = t.DeleteRecord(5);
         if (!s.ok()) return s;
       }
       return paradox::Status::OK();
     }},
    {"DeleteEmptyingHeadBlock", "paradoxdriver/db/CUSTOMER.DB",
     [](paradox::Table& t) { return t.DeleteRecord(0); },
     [](paradox::Table& t) {
       for (int i = 0; i < 4; ++i) {
         paradox::Status s = t.DeleteRecord(0);
         if (!s.ok()) return s;
       }
       return paradox::Status::OK();
     }},
    {"Append", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.AppendRecord({{1, std::string(3000, 'c')}}); }},
    // Runs of many blocks at the end of the .MB, whose writes can tear.
    {"MemoGrowsMbByManyBlocks", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.UpdateRecord(1, {{1, std::string(100000, 'g')}}); }},
    {"AppendGrowsMbByManyBlocks", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return t.AppendRecord({{1, std::string(60000, 'h')}}); }},
    // encryptedmemo: TEXT(M250), protected; record 0 is 55855 bytes in the .MB.
    {"ProtectedMemoMbToMb", "paradoxdriver/encrypt/encryptedmemo.db",
     [](paradox::Table& t) { return t.UpdateRecord(0, {{0, std::string(5000, 'b')}}); }, nullptr,
     "123"},
    {"ProtectedDelete", "paradoxdriver/encrypt/encryptedmemo.db",
     [](paradox::Table& t) { return t.DeleteRecord(0); }, nullptr, "123"},
    {"ProtectedAppend", "paradoxdriver/encrypt/encryptedmemo.db",
     [](paradox::Table& t) { return t.AppendRecord({{0, std::string(3000, 'c')}}); }, nullptr, "123"},
    // Streamed values: new .MB space written a piece at a time, no copy in the journal.
    {"StreamedInlineToNewSpace", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return Streamed(t, 1, 1, kSeveralPieces, 's'); }},
    {"StreamedOverAStreamedValue", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return Streamed(t, 0, 1, kSeveralPieces, 't'); },
     [](paradox::Table& t) { return Streamed(t, 0, 1, 2 * paradox::kValuePiece, 'u'); }},
    {"StreamedAppend", "paradoxdriver/fields/memo.db",
     [](paradox::Table& t) { return Streamed(t, -1, 1, kSeveralPieces, 'v'); }},
    {"ProtectedStreamed", "paradoxdriver/encrypt/encryptedmemo.db",
     [](paradox::Table& t) { return Streamed(t, 0, 0, kSeveralPieces, 'w'); }, nullptr, "123"},
};

class PowerCut : public testing::TestWithParam<Scenario> {};

TEST_P(PowerCut, LeavesOldOrNewValuesAndAValidTable) {
  const Scenario& sc = GetParam();
  REQUIRE_SAMPLE(sample, sc.sample);
  testing_support::TempDir prepared;
  std::string src = testing_support::CopyTable(sample, prepared.path());
  if (sc.prepare) {
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    o.password = sc.password;
    ASSERT_TRUE(paradox::Table::Open(src, o, &t).ok());
    ASSERT_TRUE(sc.prepare(*t).ok());
  }
  // The values after an uninterrupted change, and the .MB values no record
  // points at before and after it (a plain table's): a cut change may take
  // or free no space for nothing.
  const bool plain = std::string(sc.password).empty();
  TableValues before, after;
  std::vector<uint32_t> unreferenced_before, unreferenced_after;
  {
    testing_support::TempDir dir;
    std::string path = testing_support::CopyTable(src, dir.path());
    before = ReadAllValues(path, sc.password);
    if (plain) unreferenced_before = testing_support::UnreferencedMbValues(path);
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    o.password = sc.password;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    ASSERT_TRUE(sc.change(*t).ok());
    t.reset();
    after = ReadAllValues(path, sc.password);
    ASSERT_NE(before, after);
    if (plain) unreferenced_after = testing_support::UnreferencedMbValues(path);
  }
  bool completed = false;
  for (int budget = 0; budget < 500 && !completed; ++budget) {
    SCOPED_TRACE("power cut after " + std::to_string(budget) + " changes");
    testing_support::TempDir dir;
    std::string path = testing_support::CopyTable(src, dir.path());
    testing_support::FaultInjectionFileSystem fs(budget);
    bool reported_ok = false;
    {
      std::unique_ptr<paradox::TableImpl> t;
      paradox::OpenOptions o;
      o.writable = true;
      o.password = sc.password;
      ASSERT_TRUE(paradox::TableImpl::Open(&fs, path, o, &t).ok());
      paradox::Status s = sc.change(*t);
      completed = !fs.cut();
      if (completed) {
        EXPECT_TRUE(s.ok()) << s.message();
      }
      // A change that reports success must be there after the cut too.
      reported_ok = s.ok();
    }
    // Power back on: open as the next program would, then look.
    {
      std::unique_ptr<paradox::Table> t;
      paradox::OpenOptions o;
      o.writable = true;
      o.password = sc.password;
      ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    }
    EXPECT_EQ(CheckProblems(path, sc.password), std::vector<std::string>());
    TableValues now = ReadAllValues(path, sc.password);
    if (reported_ok) {
      EXPECT_EQ(now, after);
    } else {
      EXPECT_TRUE(now == before || now == after);
    }
    if (plain) {
      EXPECT_EQ(testing_support::UnreferencedMbValues(path),
                now == after ? unreferenced_after : unreferenced_before);
    }
  }
  EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Changes, PowerCut, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& i) { return i.param.name; });

// A value that names itself: "value N:" and a fill whose length and letter
// follow from N, from 3 KB to about 1 MB (block runs at the end of the .MB).
std::string KillValue(uint64_t n) {
  std::string head = "value " + std::to_string(n) + ":";
  return head + std::string(3000 + (n * 7919) % 1000000, static_cast<char>('a' + n % 26));
}

// The N of a value made by KillValue, or 0 when it is not one.
uint64_t KillValueNumber(const std::string& v) {
  if (v.rfind("value ", 0) != 0) return 0;
  const uint64_t n = std::strtoull(v.c_str() + 6, nullptr, 10);
  return n != 0 && KillValue(n) == v ? n : 0;
}

// A child process replaces and appends large BLOB values until it is killed
// with SIGKILL at a random moment; every kill must leave a table that opens,
// passes the check and holds only whole values, record 0 holding the last
// value written before the kill or the one being written. In every other
// run the child may not grow a file past a random limit (RLIMIT_FSIZE), as
// on a disk that fills up: a write crossing it is cut short.
TEST(ProcessKill, GrowingTheMbLeavesWholeValuesAndAValidTable) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  {
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    ASSERT_TRUE(t->UpdateRecord(0, {{1, KillValue(1)}}).ok());
  }
  const std::string mb = path.substr(0, path.size() - 2) + "mb";
  std::mt19937 rng(20261215);
  uint64_t last = 1;
  constexpr int kRuns = 25;
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("kill " + std::to_string(run));
    const uint64_t first = uint64_t(run) * 1000000;
    // Every other run, a limit the child soon reaches.
    const rlim_t limit = run % 2 ? RLIM_INFINITY
                                 : testing_support::ReadFileBytes(mb).size() +
                                       std::uniform_int_distribution<rlim_t>(0, 600000)(rng);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
      std::unique_ptr<paradox::Table> t;
      paradox::OpenOptions o;
      o.writable = true;
      if (!paradox::Table::Open(path, o, &t).ok()) _exit(2);
      for (uint64_t n = first;; ++n) {
        // Failures (the file size limit) are expected; the next write tries again.
        (void)(n % 4 == 0 ? t->AppendRecord({{1, KillValue(n)}})
                          : t->UpdateRecord(0, {{1, KillValue(n)}}));
      }
    }
    usleep(std::uniform_int_distribution<int>(0, 150000)(rng));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    {
      std::unique_ptr<paradox::Table> t;
      paradox::OpenOptions o;
      o.writable = true;
      ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    }
    ASSERT_EQ(CheckProblems(path), std::vector<std::string>());
    const TableValues now = ReadAllValues(path);
    ASSERT_FALSE(now.empty());
    for (size_t r = 0; r < now.size(); ++r)
      if (r == 0 || r >= 2) {
        ASSERT_NE(KillValueNumber(now[r][1]), 0u) << "record " << r;
      }
    const uint64_t n = KillValueNumber(now[0][1]);
    EXPECT_TRUE(n == last || n >= first) << n;
    last = n;
  }
}

}  // namespace
