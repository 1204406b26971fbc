// Locating records through the block chain of synthetic tables: chain
// order differs from file order, empty blocks, block boundaries.
#include <gtest/gtest.h>

#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/support/table_helpers.h"

namespace {

// Each record carries its own index in N, so a value read back tells which record was really
// delivered. A record is 4 + 12 = 16 bytes, which makes 127 of them 2032 bytes, the figure behind
// the 127 * 3 cases below.
testing_support::SyntheticTable LongTable(uint64_t records, uint32_t per_block) {
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"Pad", 0x01, 12}};
  layout.record_count = records;
  layout.per_block = per_block;
  layout.fill = [](uint64_t i, char* r) { testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i)); };
  return layout;
}

// The checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value. After a failure the test goes on with whatever v holds.
int64_t NumberOf(const paradox::Table& t, uint64_t index) {
  std::string record;
  EXPECT_TRUE(t.ReadRecord(index, &record).ok());
  paradox::Value v;
  EXPECT_TRUE(t.DecodeValue(record, 0, &v).ok());
  return v.integer;
}

struct ChainCase {
  const char* name;
  uint64_t records;
  uint32_t per_block;
  // Block numbers in the order they are linked: with {3, 1, 2} the first block of the file comes
  // second in the chain.
  std::vector<uint16_t> chain;
};

class BlockChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(BlockChainTest, RecordsComeInChainOrder) {
  const ChainCase& c = GetParam();
  testing_support::SyntheticTable layout = LongTable(c.records, c.per_block);
  layout.chain = c.chain;
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), layout.Build());
  std::unique_ptr<paradox::Table> t;
  paradox::Status s = testing_support::OpenTable(dir.File("t.db"), &t);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_EQ(t->record_count(), c.records);
  for (uint64_t i = 0; i < c.records; ++i) ASSERT_EQ(NumberOf(*t, i), static_cast<int64_t>(i)) << i;
  std::string record;
  EXPECT_EQ(t->ReadRecord(c.records, &record).code(), paradox::Status::Code::kInvalidArgument);

  // Runs of records, across block boundaries and empty blocks, are the
  // single records one after another.
  std::string all;
  // The expected bytes come from single reads, which the loop above has already checked against N.
  for (uint64_t i = 0; i < c.records; ++i) {
    ASSERT_TRUE(t->ReadRecord(i, &record).ok());
    all += record;
  }
  const size_t size = t->info().record_size;
  std::string run;
  // The last start is one past the final record, where just the empty run is valid; substr accepts
  // that position and gives an empty string.
  for (uint64_t first = 0; first <= c.records; ++first) {
    // With 4 records to a block, a run of 5 has to touch at least two blocks.
    for (uint64_t count : {uint64_t{0}, uint64_t{1}, uint64_t{5}, c.records - first}) {
      if (count > c.records - first) continue;
      // One string serves all the calls, so the comparison also needs ReadRecords to replace what
      // the previous run left there.
      ASSERT_TRUE(t->ReadRecords(first, count, &run).ok()) << first << "+" << count;
      ASSERT_EQ(run, all.substr(first * size, count * size)) << first << "+" << count;
    }
    // A run one record too long must be refused, not shortened to what is there.
    EXPECT_EQ(t->ReadRecords(first, c.records - first + 1, &run).code(),
              paradox::Status::Code::kInvalidArgument);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, BlockChainTest,
    testing::Values(ChainCase{"OneBlock", 3, 0, {}},
                    ChainCase{"FullBlocks", 127 * 3, 0, {}},
                    ChainCase{"PartialLastBlock", 127 * 3 + 1, 0, {}},
                    ChainCase{"ChainOutOfFileOrder", 10, 4, {3, 1, 2}},
                    // Block 2 is linked but empty (records 8 and 9 land in block 4).
                    ChainCase{"EmptyBlockInChain", 10, 4, {1, 3, 2, 4}}),
    [](const testing::TestParamInfo<ChainCase>& i) { return i.param.name; });

TEST(BlockChainTest, HeaderCountMismatchTrustsTheChain) {
  testing_support::SyntheticTable layout = LongTable(50, 0);
  std::string db = layout.Build();
  // One byte is enough: the count is little-endian and 50 leaves its higher bytes zero, so the
  // header now reads 99.
  db[6] = 99;  // numRecords says 99
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), db);
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(dir.File("t.db"), &t).ok());
  EXPECT_EQ(t->record_count(), 50u);
  EXPECT_EQ(t->info().num_records, 99u);
}

TEST(BlockChainTest, EmptyTableHasNoRecords) {
  testing_support::SyntheticTable layout = LongTable(0, 0);
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), layout.Build());
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(dir.File("t.db"), &t).ok());
  EXPECT_EQ(t->record_count(), 0u);
  std::string record;
  EXPECT_FALSE(t->ReadRecord(0, &record).ok());
}

}  // namespace
