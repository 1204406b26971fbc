// Header layouts of every table level, built synthetically: compact DOS
// 3.0 headers, 79- and 261-byte name slots, keyed and unkeyed tables.
#include <gtest/gtest.h>

#include "paradox/file.h"
#include "paradox/header.h"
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
  testing_support::SyntheticTable layout;
  layout.version = c.version;
  layout.compact_header = c.compact;
  layout.file_type = c.file_type;
  layout.key_fields = c.file_type == 0 ? 1 : 0;
  layout.code_page = 1250;
  layout.sort_order_name = "ANSIINTL";
  layout.fields = {{"Id", 0x04, 4}, {"Name", 0x01, 10}, {"Amount", 0x06, 8}, {"Sum", 0x17, 2},
                 {"Notes", 0x0C, 15}};
  layout.record_count = 3;
  layout.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i) + 1);
    r[4] = static_cast<char>('a' + i);
  };
  testing_support::TempDir dir;
  const std::string db = layout.Build();
  if (c.compact) { ASSERT_LT(db.size() % 2048, 0x200u); }  // header much smaller than 0x800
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
  testing_support::SyntheticTable layout;
  layout.version = 0x04;
  layout.fields = {{"A", 0x01, 8}};
  std::string db = layout.Build();
  db[0x25] = 0x12;  // the 3.x key word
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), db);
  std::unique_ptr<paradox::Table> t;
  EXPECT_TRUE(testing_support::OpenTable(dir.File("t.db"), &t).IsEncrypted());
}

struct IndexHeaderCase {
  const char* path;
  uint8_t file_type;
  int fields;
  const char* names;  // field names joined by '|' (.PX/.Y files store none)
  const char* index_name;
  int index_field;
  uint32_t entries;
};

std::ostream& operator<<(std::ostream& os, const IndexHeaderCase& c) { return os << c.path; }

class IndexHeaderTest : public testing::TestWithParam<IndexHeaderCase> {};

// The header code serves index files too; headerUsed (0x51) must point just
// past the last string, which checks the slot sizes and string offsets.
TEST_P(IndexHeaderTest, ParsesAndEndsWhereHeaderUsedSays) {
  const IndexHeaderCase& c = GetParam();
  REQUIRE_SAMPLE(path, c.path);
  std::unique_ptr<paradox::File> file;
  ASSERT_TRUE(paradox::FileSystem::Default()->Open(path, paradox::OpenMode::kRead, &file).ok());
  paradox::TableHeader h;
  paradox::Status s = paradox::ReadHeader(*file, c.path, &h);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(h.file_type, c.file_type);
  EXPECT_EQ(h.num_fields, c.fields);
  std::string names;
  for (const std::string& n : h.field_names) names += (names.empty() ? "" : "|") + n;
  EXPECT_EQ(names, c.names);
  EXPECT_EQ(h.index_name, c.index_name);
  EXPECT_EQ(h.index_field, c.index_field);
  EXPECT_EQ(h.num_records, c.entries);
  size_t end;
  if (h.is_index_file()) {
    end = 0x58 + 2 * h.num_fields + 4 + h.name_slot_size();
  } else if (!h.index_name.empty()) {
    end = h.index_name_offset + h.index_name.size() + 1;
  } else {
    end = h.sort_order_name_offset + h.sort_order_name.size() + 1;
  }
  EXPECT_EQ(h.header_used, end);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, IndexHeaderTest,
    testing::Values(
        IndexHeaderCase{"paradox-reader/data/testtab.PX", 1, 1, "", "", 0, 1},
        IndexHeaderCase{"paradox-reader/data/testtab.XG0", 8, 3, "TIME|ID|Blk Num", "TIMEINDEX", 9, 5},
        IndexHeaderCase{"paradox-reader/data/testtab.YG0", 7, 2, "", "", 0, 1},
        IndexHeaderCase{"paradoxdriver/db/CUSTOMER.PX", 1, 1, "", "", 0, 4},
        IndexHeaderCase{"paradoxdriver/db/CUSTOMER.X06", 5, 3, "City|CustNo|Blk Num", "", 6, 20},
        IndexHeaderCase{"paradoxdriver/db/CUSTOMER.Y06", 4, 2, "", "", 0, 1},
        IndexHeaderCase{"paradoxdriver/db/CUSTOMER.DB", 0, 10,
                        "CustNo|FirstName|LastName|EMail|Street|City|State/Prov|Zip/Postal Code|"
                        "Comments|DateEntered",
                        "", 0, 20},
        IndexHeaderCase{"paradoxdriver/db/HERCULES.PX", 1, 1, "", "", 0, 2},
        IndexHeaderCase{"paradoxdriver/fields/memo.px", 1, 1, "", "", 0, 1},
        IndexHeaderCase{"rparadox/extdata/biolife.db", 0, 8,
                        "Species No|Category|Common_Name|Species Name|Length (cm)|Length_In|Notes|"
                        "Graphic",
                        "", 0, 28}));

}  // namespace
