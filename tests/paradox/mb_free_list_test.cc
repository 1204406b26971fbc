// The .MB free list across changes: a list that grows past where its end
// mark was keeps an end mark after its last entry, so whatever bytes lie
// beyond (stale entries of a longer list) never join it.
#include <gtest/gtest.h>

#include "paradox/coding.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

// CUSTOMER.MB lists one entry (its sub-allocated block at 0x1000); record 3's
// Comments is a 14-block run at 0x2000.
constexpr const char* kCustomer = "paradoxdriver/db/CUSTOMER.DB";

TEST(MbFreeList, GrowingPastItsOldEndKeepsItsEndMark) {
  REQUIRE_SAMPLE(src, kCustomer);
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  const std::string mb_path = path.substr(0, path.size() - 2) + "MB";
  std::string mb = testing_support::ReadFileBytes(mb_path);
  ASSERT_EQ(paradox::GetU32LE(&mb[0x38 + 6]), 0u);
  // Stale entries after the end mark, naming space that is in use.
  for (int i = 2; i < 8; ++i) {
    paradox::PutU32LE(&mb[0x38 + 6 * i], i % 2 ? 0x1000 | 2 : 0x2000 | 3);
    paradox::PutU16LE(&mb[0x38 + 6 * i + 4], i % 2 ? 1 : 14);
  }
  testing_support::WriteFileBytes(mb_path, mb);
  ASSERT_EQ(testing_support::CheckProblems(path), std::vector<std::string>());

  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  const int comments = t->FieldIndex("Comments");
  ASSERT_GE(comments, 0);
  // Large values to runs of their own, then each freed by a short value:
  // every freed run adds an entry, so the list grows one entry a change.
  std::vector<std::pair<uint64_t, std::string>> steps;
  for (uint64_t r : {0, 1, 2}) steps.push_back({r, std::string(5000 + 100 * r, static_cast<char>('a' + r))});
  for (uint64_t r : {3, 0, 1, 2}) steps.push_back({r, "short " + std::to_string(r)});
  for (const auto& [record, value] : steps) {
    SCOPED_TRACE("record " + std::to_string(record) + ", " + std::to_string(value.size()) + " bytes");
    ASSERT_TRUE(t->UpdateRecord(record, {{comments, value}}).ok());
    std::string bytes, stored;
    ASSERT_TRUE(t->ReadRecord(record, &bytes).ok());
    ASSERT_TRUE(t->ReadBlob(bytes, comments, &stored).ok());
    EXPECT_EQ(stored, value);
    EXPECT_EQ(testing_support::CheckProblems(path), std::vector<std::string>());
  }
}

}  // namespace
