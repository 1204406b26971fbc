// Large packed tables are opened without walking their block chain: the
// chain is assumed to follow the file and each block is checked when first
// used. Reads must come out as the walk would give them, a chain that is
// not in file order must be walked after all, and damage found late must be
// reported the way opening reports it on a walked table.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "paradox/block_directory.h"
#include "paradox/check.h"
#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/table_impl.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/support/counting_fs.h"

namespace {

using Code = paradox::Status::Code;

// 16-byte records: 127 to a 2 KiB block.
constexpr uint32_t kPerBlock = 127;
constexpr uint32_t kBlocks = paradox::BlockDirectory::kWalkedBlocks + 6;
constexpr uint64_t kRecords = uint64_t{kPerBlock} * (kBlocks - 1) + 5;

testing_support::SyntheticTable Layout(std::vector<uint16_t> chain = {}) {
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"Pad", 0x01, 12}};
  layout.record_count = kRecords;
  layout.chain = std::move(chain);
  layout.fill = [](uint64_t i, char* r) { testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i)); };
  return layout;
}

size_t BlockAt(uint32_t b) { return 0x800 + size_t{b - 1} * 2048; }

// The file-order chain with `moved` taken out and put back in before `before`.
std::vector<uint16_t> Moved(uint16_t moved, uint16_t before) {
  std::vector<uint16_t> chain;
  for (uint16_t b = 1; b <= kBlocks; ++b) {
    if (b == before) chain.push_back(moved);
    if (b != moved) chain.push_back(b);
  }
  return chain;
}

// Blocks 6..8 moved whole in front of 3..5: each inner block's links agree
// with the file order, yet block 4 holds the seventh block's records and
// block 7 the fourth's.
std::vector<uint16_t> MovedRun() {
  std::vector<uint16_t> chain = {1, 2, 6, 7, 8, 3, 4, 5};
  for (uint16_t b = 9; b <= kBlocks; ++b) chain.push_back(b);
  return chain;
}

// Counts the reads of the .DB.
using testing_support::CountingFileSystem;

struct Opened {
  testing_support::TempDir dir;
  CountingFileSystem fs;
  std::unique_ptr<paradox::TableImpl> table;
  paradox::Status status;
};

std::unique_ptr<Opened> OpenBytes(const std::string& db, bool writable = false) {
  auto o = std::make_unique<Opened>();
  testing_support::WriteFileBytes(o->dir.File("t.db"), db);
  paradox::OpenOptions options;
  options.writable = writable;
  o->status = paradox::TableImpl::Open(&o->fs, o->dir.File("t.db"), options, &o->table);
  return o;
}

// Record `index` as its number, or the read's error.
paradox::Status NumberAt(const paradox::Table& t, uint64_t index, int64_t* number) {
  std::string record;
  paradox::Status s = t.ReadRecord(index, &record);
  if (!s.ok()) return s;
  paradox::Value v;
  s = t.DecodeValue(record, 0, &v);
  *number = v.integer;
  return s;
}

TEST(AssumedChainTest, PackedTableOpensWithoutWalkingAndReadsAsWalked) {
  auto o = OpenBytes(Layout().Build());
  ASSERT_TRUE(o->status.ok()) << o->status.message();
  // The header and the two ends of the chain, not one read per block.
  EXPECT_LT(o->fs.reads, 8);
  EXPECT_LT(o->fs.bytes, 3 * 2048u);
  ASSERT_EQ(o->table->record_count(), kRecords);

  // Random access first: the headers from the head of the chain (its first
  // block was read when opening) up to the record's block 41, and the
  // record. The counts of the blocks before it place the record; the
  // header's record count does not.
  int before = o->fs.heads;
  int64_t n = -1;
  ASSERT_TRUE(NumberAt(*o->table, kPerBlock * 40 + 3, &n).ok());
  EXPECT_EQ(n, kPerBlock * 40 + 3);
  EXPECT_EQ(o->fs.heads - before, 40);
  // Inside the proven part: no header; the block after it: one more, or
  // none from the file when the read window holds it.
  before = o->fs.heads;
  ASSERT_TRUE(NumberAt(*o->table, kPerBlock + 1, &n).ok());
  EXPECT_EQ(n, kPerBlock + 1);
  ASSERT_TRUE(NumberAt(*o->table, kPerBlock * 40, &n).ok());
  EXPECT_EQ(n, kPerBlock * 40);
  EXPECT_EQ(o->fs.heads - before, 0);
  ASSERT_TRUE(NumberAt(*o->table, kPerBlock * 41 + 2, &n).ok());
  EXPECT_EQ(n, kPerBlock * 41 + 2);
  EXPECT_LE(o->fs.heads - before, 1);

  for (uint64_t i = kRecords; i-- > 0;) {
    ASSERT_TRUE(NumberAt(*o->table, i, &n).ok()) << i;
    ASSERT_EQ(n, static_cast<int64_t>(i));
  }
  std::string all;
  ASSERT_TRUE(o->table->ReadRecords(0, kRecords, &all).ok());
  for (uint64_t i = 0; i < kRecords; i += 97) {
    paradox::Value v;
    ASSERT_TRUE(o->table->DecodeValue(all.substr(i * 16, 16), 0, &v).ok());
    ASSERT_EQ(v.integer, static_cast<int64_t>(i));
  }
  std::string record;
  EXPECT_EQ(o->table->ReadRecord(kRecords, &record).code(), Code::kInvalidArgument);
  std::vector<std::string> problems;
  ASSERT_TRUE(paradox::CheckTable(o->dir.File("t.db"), &problems).ok());
  EXPECT_EQ(problems, std::vector<std::string>());
}

// The walk a change makes first reads the blocks' headers, not the blocks.
TEST(AssumedChainTest, WalkReadsTheBlockHeadersAlone) {
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("t.db"), Layout().Build());
  CountingFileSystem fs;
  std::unique_ptr<paradox::File> file;
  ASSERT_TRUE(fs.Open(dir.File("t.db"), paradox::OpenMode::kRead, &file).ok());
  paradox::TableHeader h;
  ASSERT_TRUE(paradox::ReadHeader(*file, "t.db", &h).ok());
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size).ok());
  paradox::BlockDirectory directory;
  ASSERT_TRUE(directory.Open(*file, size, h).ok());
  ASSERT_TRUE(directory.assumed());
  const uint64_t before = fs.bytes;
  const std::vector<paradox::BlockEntry>* walked = nullptr;
  ASSERT_TRUE(directory.Walked(&walked).ok());
  EXPECT_EQ(fs.bytes - before, kBlocks * 6u);
  ASSERT_EQ(walked->size(), kBlocks);
  EXPECT_EQ(walked->back().first + walked->back().count, kRecords);
}

// Chains the header cannot tell from a packed one: the first block checked
// that disagrees makes the table walk its chain, and every read, before and
// after, gives the record the walk puts there.
struct OrderCase {
  const char* name;
  std::vector<uint16_t> chain;
  bool backwards;  // read from the last record to the first
  int64_t first = -1;  // a record read before the others, when not -1
};

class OutOfOrderChainTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OutOfOrderChainTest, ReadsInChainOrder) {
  const OrderCase& c = GetParam();
  auto o = OpenBytes(Layout(c.chain).Build());
  ASSERT_TRUE(o->status.ok()) << o->status.message();
  ASSERT_EQ(o->table->record_count(), kRecords);
  int64_t n = -1;
  if (c.first >= 0) {
    ASSERT_TRUE(NumberAt(*o->table, c.first, &n).ok());
    ASSERT_EQ(n, c.first);
  }
  for (uint64_t k = 0; k < kRecords; ++k) {
    const uint64_t i = c.backwards ? kRecords - 1 - k : k;
    ASSERT_TRUE(NumberAt(*o->table, i, &n).ok()) << i;
    ASSERT_EQ(n, static_cast<int64_t>(i));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, OutOfOrderChainTest,
    testing::Values(OrderCase{"SwappedPair", Moved(31, 30), false},
                    OrderCase{"SwappedPairBackwards", Moved(31, 30), true},
                    // An emptied block freed and then reused for appends.
                    OrderCase{"ReusedBlock", Moved(3, kBlocks - 1), false},
                    OrderCase{"ReusedBlockBackwards", Moved(3, kBlocks - 1), true},
                    // A record inside the run read first, from either end.
                    OrderCase{"MovedRunNearTheHead", MovedRun(), false, 6 * kPerBlock + 7},
                    OrderCase{"MovedRunNearTheTail", Moved(kBlocks - 4, kBlocks - 9), true,
                              (kBlocks - 7) * kPerBlock + 7}),
    [](const testing::TestParamInfo<OrderCase>& i) { return i.param.name; });

// Damage in a block that opening did not look at: reads before it work, the
// first read that needs it fails with the walk's error, and so does every
// read after that.
struct LateDamage {
  const char* name;
  std::function<void(std::string& db)> damage;
  std::string message;
};

std::ostream& operator<<(std::ostream& os, const LateDamage& d) { return os << d.name; }

const LateDamage kLateDamages[] = {
    {"Cycle", [](std::string& db) { paradox::PutU16LE(&db[BlockAt(40)], 20); },
     "t.db: The block chain loops back to block 20"},
    {"NextPastTheEnd", [](std::string& db) { paradox::PutU16LE(&db[BlockAt(40)], 900); },
     "t.db: Block 900 of the chain lies past the end of the file"},
    {"TooManyRecords",
     [](std::string& db) { paradox::PutS16LE(&db[BlockAt(40) + 4], 200 * 16); },
     "t.db: Block 40 claims 201 records, more than the 127 that fit"},
    {"OffsetNotAMultiple", [](std::string& db) { paradox::PutS16LE(&db[BlockAt(40) + 4], 100); },
     "t.db: Block 40 has a record offset that is not a multiple of the record size"},
    {"ChainEndsEarly", [](std::string& db) { paradox::PutU16LE(&db[BlockAt(40)], 0); },
     "t.db: The block chain holds 5080 records, the header counts " +
         std::to_string(kRecords)},
    {"BlockHalfFull", [](std::string& db) { paradox::PutS16LE(&db[BlockAt(40) + 4], 60 * 16); },
     "t.db: The block chain holds " + std::to_string(kRecords - 66) + " records"},
};

class LateDamageTest : public testing::TestWithParam<LateDamage> {};

TEST_P(LateDamageTest, ReadPastItFailsAsTheWalkWould) {
  const LateDamage& d = GetParam();
  std::string db = Layout().Build();
  d.damage(db);
  auto o = OpenBytes(db);
  ASSERT_TRUE(o->status.ok()) << o->status.message();
  int64_t n = -1;
  ASSERT_TRUE(NumberAt(*o->table, 10 * kPerBlock, &n).ok());
  EXPECT_EQ(n, 10 * kPerBlock);
  for (uint64_t i : {uint64_t{39} * kPerBlock + 1, uint64_t{0}, kRecords - 1}) {
    paradox::Status s = NumberAt(*o->table, i, &n);
    EXPECT_EQ(s.code(), Code::kCorruption) << i;
    EXPECT_NE(s.message().find(d.message), std::string::npos) << s.message();
  }
  std::string all;
  EXPECT_EQ(o->table->ReadRecords(0, kRecords, &all).code(), Code::kCorruption);
  EXPECT_EQ(o->table->record_count(), kRecords);

  // The check walks the whole chain whatever opening assumed.
  std::vector<std::string> problems;
  ASSERT_TRUE(paradox::CheckTable(o->dir.File("t.db"), &problems).ok());
  EXPECT_FALSE(problems.empty());
}

TEST_P(LateDamageTest, ChangesAreRefused) {
  const LateDamage& d = GetParam();
  std::string db = Layout().Build();
  d.damage(db);
  const std::vector<std::function<paradox::Status(paradox::Table&)>> changes = {
      // A record of the damaged block: checking it makes the table walk.
      [](paradox::Table& t) {
        return t.UpdateRecord(uint64_t{39} * kPerBlock + 1, {{1, std::string(12, 'x')}});
      },
      [](paradox::Table& t) { return t.DeleteRecord(0); },
      [](paradox::Table& t) { return t.AppendRecord({}); },
  };
  for (const auto& change : changes) for (bool ahead : {false, true}) {
    auto o = OpenBytes(db, true);
    ASSERT_TRUE(o->status.ok()) << o->status.message();
    ASSERT_TRUE(o->table->writable());
    if (ahead) o->table->WalkChainAhead();
    paradox::Status s = change(*o->table);
    EXPECT_EQ(s.code(), Code::kCorruption);
    EXPECT_NE(s.message().find(d.message), std::string::npos) << s.message();
    EXPECT_EQ(testing_support::ReadFileBytes(o->dir.File("t.db")), db);
  }
}

INSTANTIATE_TEST_SUITE_P(Synthetic, LateDamageTest, testing::ValuesIn(kLateDamages),
                         [](const testing::TestParamInfo<LateDamage>& i) { return i.param.name; });

// Changes to a table opened on an assumed chain land on the right records
// even where the assumption looks right but is not: a value change where
// the record's proven place is, deletes and appends after a walk.
TEST(AssumedChainTest, ChangesLandOnTheRightRecords) {
  struct Case {
    std::vector<uint16_t> chain;
    uint64_t target;
  };
  const std::vector<uint16_t> moved_run = MovedRun();
  const Case cases[] = {
      {{}, uint64_t{30} * kPerBlock + 7},
      {Moved(31, 30), uint64_t{30} * kPerBlock + 7},  // in block 31's part of the chain
      {moved_run, uint64_t{6} * kPerBlock + 7},       // in block 4, inside the moved run
  };
  for (const Case& c : cases) for (bool ahead : {false, true}) {
    auto o = OpenBytes(Layout(c.chain).Build(), true);
    ASSERT_TRUE(o->status.ok()) << o->status.message();
    if (ahead) o->table->WalkChainAhead();
    const uint64_t target = c.target;
    ASSERT_TRUE(o->table->UpdateRecord(target, {{1, std::string(12, 'u')}}).ok());
    ASSERT_TRUE(o->table->DeleteRecord(5).ok());
    std::string added(4, '\0');
    testing_support::PutRecordInteger(added.data(), 4, 999999);
    ASSERT_TRUE(o->table->AppendRecord({{0, added}}).ok());

    std::unique_ptr<paradox::TableImpl> t;
    ASSERT_TRUE(paradox::TableImpl::Open(&o->fs, o->dir.File("t.db"), {}, &t).ok());
    ASSERT_EQ(t->record_count(), kRecords);
    for (uint64_t i = 0; i < kRecords; ++i) {
      std::string record;
      ASSERT_TRUE(t->ReadRecord(i, &record).ok()) << i;
      paradox::Value v;
      ASSERT_TRUE(t->DecodeValue(record, 0, &v).ok());
      const int64_t expected = i + 1 == kRecords ? 999999 : static_cast<int64_t>(i < 5 ? i : i + 1);
      ASSERT_EQ(v.integer, expected) << i;
      EXPECT_EQ(record.substr(4, 1) == "u", static_cast<int64_t>(target) == expected) << i;
    }
  }
}

// A block whose own count is one off what the header counts, every link
// intact (an interrupted delete by another program leaves a block one
// record short). Wherever it lies, every read and every change must give
// the record the chain puts at that number, counted from the blocks' own
// counts, or fail; never a neighbouring record. Records carry their number
// in N and, inline in the memo M, in its leader.
struct CountCase {
  const char* name;
  uint16_t block;  // the file's block, which is also its place in the chain
  int delta;       // added to that block's own count
};

std::ostream& operator<<(std::ostream& os, const CountCase& c) { return os << c.name; }

const CountCase kCountCases[] = {
    {"HeadShort", 1, -1},
    {"HeadLong", 1, 1},
    {"SecondShort", 2, -1},
    {"MiddleShort", kBlocks / 2, -1},
    {"MiddleLong", kBlocks / 2, 1},
    {"BeforeTailShort", kBlocks - 1, -1},
    {"TailShort", kBlocks, -1},
    {"TailLong", kBlocks, 1},
};

std::string CountDamaged(const CountCase& c) {
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"M", 0x0C, 12}};
  layout.record_count = kRecords;
  layout.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i));
    paradox::PutU16LE(r + 4, static_cast<uint16_t>(i));  // the inline memo: 2 bytes
    paradox::PutU32LE(r + 4 + 2 + 4, 2);
  };
  std::string db = layout.Build();
  char* head = &db[BlockAt(c.block)];
  paradox::PutS16LE(head + 4, static_cast<int16_t>(paradox::GetS16LE(head + 4) + c.delta * 16));
  return db;
}

// Where the chain's own counts put record `i`: its offset in the file, or 0
// when no block of the chain holds it or a block before it holds more
// records than fit (no answer: the read must fail).
size_t KeyOffset(const std::string& db, uint64_t i) {
  for (uint16_t b = 1; b <= kBlocks; ++b) {
    const int32_t add = paradox::GetS16LE(&db[BlockAt(b) + 4]);
    const uint32_t count = add < 0 ? 0 : static_cast<uint32_t>(add) / 16 + 1;
    if (count > kPerBlock) return 0;
    if (i < count) return BlockAt(b) + 6 + size_t(i) * 16;
    i -= count;
  }
  return 0;
}

class CountOffByOneTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountOffByOneTest, ReadsGiveTheWalkedRecordOrFail) {
  const std::string db = CountDamaged(GetParam());
  const uint64_t damaged_first = uint64_t{GetParam().block - 1u} * kPerBlock;
  const uint64_t probes[] = {0, kPerBlock - 1, damaged_first, damaged_first + kPerBlock - 1,
                             damaged_first + kPerBlock, damaged_first + kPerBlock + 1,
                             kRecords - kPerBlock, kRecords - 2, kRecords - 1};
  for (bool backwards : {false, true}) for (uint64_t first : probes) {
    auto o = OpenBytes(db);
    if (!o->status.ok()) continue;  // the walk at opening failed
    const paradox::Table& t = *o->table;
    std::vector<uint64_t> order = {first};
    for (uint64_t p : probes) order.push_back(backwards ? kRecords - 1 - p : p);
    bool failed = false;  // a failed read fails every later one
    for (uint64_t i : order) {
      if (i >= t.record_count()) continue;
      std::string record, memo;
      const size_t key = KeyOffset(db, i);
      paradox::Status s = t.ReadRecord(i, &record);
      if (i < damaged_first && !failed) {
        ASSERT_TRUE(s.ok()) << i << ": " << s.message();
      }
      if (!s.ok()) {
        EXPECT_EQ(s.code(), Code::kCorruption) << s.message();
        failed = true;
        continue;
      }
      ASSERT_NE(key, 0u) << "record " << i << " read, the walk has none";
      EXPECT_EQ(record, db.substr(key, 16)) << "record " << i << " first read " << first;
      ASSERT_TRUE(t.ReadBlob(record, 1, &memo).ok());
      EXPECT_EQ(memo, db.substr(key + 4, 2)) << i;
    }
  }
}

TEST_P(CountOffByOneTest, ChangesLandOnTheWalkedRecordOrAreRefused) {
  const std::string db = CountDamaged(GetParam());
  const uint64_t damaged_first = uint64_t{GetParam().block - 1u} * kPerBlock;
  std::string n(4, '\0');
  testing_support::PutRecordInteger(n.data(), 4, 777777);
  const std::vector<paradox::FieldUpdate> changes[] = {{{1, "zq"}}, {{0, n}}};
  for (const auto& change : changes) {
    for (uint64_t i : {uint64_t{3}, damaged_first + kPerBlock + 1, kRecords - 2}) {
      auto o = OpenBytes(db, true);
      if (!o->status.ok() || i >= o->table->record_count()) continue;
      paradox::Status s = o->table->UpdateRecord(i, change);
      const std::string after = testing_support::ReadFileBytes(o->dir.File("t.db"));
      if (!s.ok()) {
        EXPECT_EQ(s.code(), Code::kCorruption) << s.message();
        EXPECT_TRUE(after == db) << "record " << i << " refused, yet the file changed";
        continue;
      }
      const size_t key = KeyOffset(db, i);
      ASSERT_NE(key, 0u) << "record " << i << " changed, the walk has none";
      ASSERT_EQ(after.size(), db.size());
      EXPECT_TRUE(after.compare(0, key, db, 0, key) == 0) << "record " << i << ": bytes before it changed";
      EXPECT_TRUE(after.compare(key + 16, std::string::npos, db, key + 16) == 0)
          << "record " << i << ": bytes after it changed";
      EXPECT_NE(after.substr(key, 16), db.substr(key, 16)) << "record " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Synthetic, CountOffByOneTest, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& i) { return i.param.name; });

}  // namespace

// A chain walked ahead is the one the first delete and append use: the
// chain is read once, and a table closed during the walk stops it.
TEST(AssumedChainTest, WalkAheadServesTheFirstChange) {
  auto o = OpenBytes(Layout().Build(), true);
  ASSERT_TRUE(o->status.ok()) << o->status.message();
  const int before = o->fs.heads;
  o->table->WalkChainAhead();
  ASSERT_TRUE(o->table->DeleteRecord(kRecords / 2).ok());
  ASSERT_TRUE(o->table->AppendRecord({}).ok());
  EXPECT_EQ(o->fs.heads - before, static_cast<int>(kBlocks));
  int64_t n = -1;
  ASSERT_TRUE(NumberAt(*o->table, kRecords / 2, &n).ok());
  EXPECT_EQ(n, static_cast<int64_t>(kRecords / 2 + 1));

  auto closed = OpenBytes(Layout().Build(), true);
  ASSERT_TRUE(closed->status.ok());
  closed->table->WalkChainAhead();
  closed->table.reset();
}
