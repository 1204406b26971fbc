#include "tests/support/damaged_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"

namespace testing_support {

std::string ItemsNote(int64_t id) {
  return id % 2 == 0 ? std::string(300, static_cast<char>('a' + id % 26)) : "n" + std::to_string(id);
}

size_t BlockOffset(const std::string& db, uint32_t n) {
  return paradox::GetU16LE(db.data() + paradox::hdr::kHeaderSize) +
         size_t{n - 1} * 1024 * static_cast<uint8_t>(db[paradox::hdr::kBlockSizeCode]);
}

void MakeItemsTable(const std::string& db_path) {
  paradox::TableSpec shape;
  shape.fields = {{"Id", paradox::FieldType::kLong, 0},
                 {"Name", paradox::FieldType::kAlpha, 200},
                 {"Notes", paradox::FieldType::kMemo, 20}};
  shape.key_fields = 1;
  shape.block_size = 1024;
  ASSERT_TRUE(paradox::CreateTable(db_path, shape).ok());
  std::vector<std::vector<paradox::FieldUpdate>> records;
  for (int64_t id = 1; id <= kItemsRecords; ++id) {
    std::string key(4, '\0'), name(200, '\0');
    PutRecordInteger(key.data(), 4, id);
    const std::string text = "item " + std::to_string(id);
    name.replace(0, text.size(), text);
    records.push_back({{0, key}, {1, name}, {2, ItemsNote(id)}});
  }
  {
    std::unique_ptr<paradox::Table> table;
    paradox::OpenOptions options;
    options.writable = true;
    ASSERT_TRUE(paradox::Table::Open(db_path, options, &table).ok());
    ASSERT_TRUE(table->AppendRecords(records).ok());
  }
  // The free block: a copy of block 1 marked empty, its Ids those of
  // deleted records.
  std::string db = ReadFileBytes(db_path);
  const uint32_t rs = paradox::GetU16LE(db.data());
  ASSERT_EQ(paradox::GetU16LE(db.data() + paradox::hdr::kFileBlocks), kItemsFreeBlock - 1);
  std::string block = db.substr(BlockOffset(db, 1), 1024);
  paradox::PutU16LE(block.data(), 0);
  paradox::PutU16LE(block.data() + 2, 0);
  paradox::PutS16LE(block.data() + 4, static_cast<int16_t>(-static_cast<int32_t>(rs)));
  for (int i = 0; i < kItemsPerBlock; ++i)
    PutRecordInteger(block.data() + 6 + i * rs, 4, kItemsFirstDeletedId + i);
  db += block;
  paradox::PutU16LE(db.data() + paradox::hdr::kFileBlocks, kItemsFreeBlock);
  paradox::PutU16LE(db.data() + paradox::hdr::kMaxBlocks, kItemsFreeBlock);
  paradox::PutU16LE(db.data() + paradox::hdr::kFirstFreeBlock, kItemsFreeBlock);
  WriteFileBytes(db_path, db);
}

std::multiset<int64_t> ItemIds(const std::string& db_path) {
  std::multiset<int64_t> ids;
  std::unique_ptr<paradox::Table> table;
  paradox::Status s = paradox::Table::Open(db_path, paradox::OpenOptions(), &table);
  EXPECT_TRUE(s.ok()) << s.message();
  if (!s.ok()) return ids;
  std::string record;
  for (uint64_t r = 0; r < table->record_count(); ++r) {
    paradox::Value v;
    s = table->ReadRecord(r, &record);
    if (s.ok()) s = table->DecodeValue(record, 0, &v);
    EXPECT_TRUE(s.ok()) << s.message();
    ids.insert(v.integer);
  }
  return ids;
}

}  // namespace testing_support
