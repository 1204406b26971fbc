// Changes on a disk that fills up: for every amount of free space, a change
// that reports success holds the new values, one that reports failure has
// left the old ones, and the table passes the check either way.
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

struct Change {
  const char* name;
  std::function<paradox::Status(paradox::Table&)> run;
};

std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.name; }

// memo.db: Id(+4) MEMO(M250); record 0 is 555 bytes in the .MB, record 1 is 12 bytes inline.
const Change kChanges[] = {
    // Freeing the old value needs a journal of its own, after the new value is in place.
    {"MbValueToInline", [](paradox::Table& t) { return t.UpdateRecord(0, {{1, "short"}}); }},
    {"MbValueToLargerMbValue",
     [](paradox::Table& t) { return t.UpdateRecord(0, {{1, std::string(30000, 'b')}}); }},
    {"InlineToMbValue", [](paradox::Table& t) { return t.UpdateRecord(1, {{1, std::string(9000, 'c')}}); }},
    {"AppendWithMbValue", [](paradox::Table& t) { return t.AppendRecord({{1, std::string(20000, 'd')}}); }},
    {"Delete", [](paradox::Table& t) { return t.DeleteRecord(0); }},
};

class FullDisk : public testing::TestWithParam<Change> {};

TEST_P(FullDisk, ReportsExactlyWhetherTheChangeWasMade) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/fields/memo.db");
  TableValues before, after;
  {
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(sample, dir.path());
    before = ReadAllValues(path);
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    ASSERT_TRUE(GetParam().run(*t).ok());
    t.reset();
    after = ReadAllValues(path);
  }
  int runs = 0;
  bool enough = false;
  for (int64_t space = 0; !enough; space += 1024, ++runs) {
    SCOPED_TRACE(std::to_string(space) + " bytes free");
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(sample, dir.path());
    testing_support::FaultInjectionFileSystem fs;
    fs.set_free_space(space);
    paradox::Status s;
    {
      std::unique_ptr<paradox::TableImpl> t;
      paradox::OpenOptions o;
      o.writable = true;
      ASSERT_TRUE(paradox::TableImpl::Open(&fs, path, o, &t).ok());
      s = GetParam().run(*t);
      // The table object itself shows what the files now hold.
      EXPECT_EQ(ReadAllValues(*t), s.ok() ? after : before) << s.message();
    }
    enough = s.ok() && fs.free_space() > 0;
    EXPECT_EQ(ReadAllValues(path), s.ok() ? after : before) << s.message();
    EXPECT_FALSE(fs.Exists(path + "-journal"));
    EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  }
  EXPECT_GT(runs, 1);  // the disk was too full at first
}

INSTANTIATE_TEST_SUITE_P(Changes, FullDisk, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& i) { return i.param.name; });

}  // namespace
