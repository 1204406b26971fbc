// Header layouts of every table level, built synthetically: compact DOS
// 3.0 headers, 79- and 261-byte name slots, keyed and unkeyed tables.
#include <gtest/gtest.h>

#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/support/table_helpers.h"

namespace {

struct LevelCase {
  uint8_t version;
  bool compact;
  uint8_t file_type;
  const char* level;
  uint16_t used_code_page;
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) {
  return os << "version " << int(c.version) << (c.compact ? " compact" : "");
}

class TableLevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(TableLevelTest, FieldsAndRecordsReadAtEveryLevel) {
  const LevelCase& c = GetParam();
  testing_support::SyntheticTable spec;
  spec.version = c.version;
  spec.compact_header = c.compact;
  spec.file_type = c.file_type;
  spec.key_fields = c.file_type == 0 ? 1 : 0;
  spec.code_page = 1250;
  spec.sort_order_name = "ANSIINTL";
  spec.fields = {{"Id", 0x04, 4}, {"Name", 0x01, 10}, {"Amount", 0x06, 8}, {"Sum", 0x17, 2},
                 {"Notes", 0x0C, 15}};
  spec.record_count = 3;
  spec.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i) + 1);
    r[4] = static_cast<char>('a' + i);
  };
  testing_support::TempDir dir;
  const std::string db = spec.Build();
  if (c.compact) ASSERT_LT(db.size() % 2048, 0x200u);  // header much smaller than 0x800
  testing_support::WriteFileBytes(dir.File("t.db"), db);
  std::unique_ptr<paradox::Table> t;
  paradox::Status s = testing_support::OpenTable(dir.File("t.db"), &t);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(t->info().version, c.level);
  EXPECT_EQ(t->info().keyed, c.file_type == 0);
  EXPECT_EQ(t->info().used_code_page, c.used_code_page);
  ASSERT_EQ(t->fields().size(), 5u);
  EXPECT_EQ(t->fields()[4].name, "Notes");
  EXPECT_EQ(t->fields()[3].width, 17u);
  EXPECT_EQ(t->fields()[4].offset, 4u + 10 + 8 + 17);
  EXPECT_EQ(t->fields()[4].leader_size(), 5u);
  ASSERT_EQ(t->record_count(), 3u);
  std::string record;
  ASSERT_TRUE(t->ReadRecord(2, &record).ok());
  paradox::Value v;
  ASSERT_TRUE(t->DecodeValue(record, 0, &v).ok());
  EXPECT_EQ(v.integer, 3);
  ASSERT_TRUE(t->DecodeValue(record, 1, &v).ok());
  EXPECT_EQ(v.bytes, "c");
}

INSTANTIATE_TEST_SUITE_P(Levels, TableLevelTest,
                         testing::Values(LevelCase{0x03, true, 2, "3.0", 437},
                                         LevelCase{0x03, false, 0, "3.0", 437},
                                         LevelCase{0x04, false, 2, "3.5", 437},
                                         LevelCase{0x09, false, 0, "4.0", 1250},
                                         LevelCase{0x0B, false, 2, "5.0", 1250},
                                         LevelCase{0x0C, false, 0, "7.0", 1250}));

TEST(TableLevelTest, EncryptedLevel3IsRecognised) {
  testing_support::SyntheticTable spec;
  spec.version = 0x04;
  spec.fields = {{"A", 0x01, 8}};
  std::string db = spec.Build();
  db[0x25] = 0x12;  // the 3.x key word
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), db);
  std::unique_ptr<paradox::Table> t;
  EXPECT_TRUE(testing_support::OpenTable(dir.File("t.db"), &t).IsEncrypted());
}

}  // namespace
