// Power cuts during writes: the change is stopped after every possible
// number of file changes; the table must then open, pass the check and hold
// either the old values or the new ones.
#include <gtest/gtest.h>

#include <functional>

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
};

std::ostream& operator<<(std::ostream& os, const Scenario& s) { return os << s.name; }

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
    ASSERT_TRUE(paradox::Table::Open(src, o, &t).ok());
    ASSERT_TRUE(sc.prepare(*t).ok());
  }
  // The values after an uninterrupted change.
  TableValues before, after;
  {
    testing_support::TempDir dir;
    std::string path = testing_support::CopyTable(src, dir.path());
    before = ReadAllValues(path);
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    ASSERT_TRUE(sc.change(*t).ok());
    t.reset();
    after = ReadAllValues(path);
    ASSERT_NE(before, after);
  }
  bool completed = false;
  for (int budget = 0; budget < 500 && !completed; ++budget) {
    SCOPED_TRACE("power cut after " + std::to_string(budget) + " changes");
    testing_support::TempDir dir;
    std::string path = testing_support::CopyTable(src, dir.path());
    testing_support::FaultInjectionFileSystem fs(budget);
    {
      std::unique_ptr<paradox::TableImpl> t;
      paradox::OpenOptions o;
      o.writable = true;
      ASSERT_TRUE(paradox::TableImpl::Open(&fs, path, o, &t).ok());
      paradox::Status s = sc.change(*t);
      completed = !fs.cut();
      EXPECT_EQ(s.ok(), completed) << s.message();
    }
    // Power back on: open as the next program would, then look.
    {
      std::unique_ptr<paradox::Table> t;
      paradox::OpenOptions o;
      o.writable = true;
      ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    }
    EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
    TableValues now = ReadAllValues(path);
    if (completed) EXPECT_EQ(now, after);
    else EXPECT_TRUE(now == before || now == after);
  }
  EXPECT_TRUE(completed);
}

INSTANTIATE_TEST_SUITE_P(Changes, PowerCut, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& i) { return i.param.name; });

}  // namespace
