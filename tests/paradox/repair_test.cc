// Repairing damaged tables: each kind of damage is made in a healthy copy
// of a small keyed table (tests/support/damaged_tables.h); the repair must
// keep every record that still reads, put the doubtful ones aside, never
// bring back a deleted record, leave a table the check finds clean, and
// keep the damaged files. A power cut after any of its writes leaves the
// old table or the repaired one, and a second run finishes the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "paradox/check.h"
#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/mb_layout.h"
#include "paradox/paradox_table.h"
#include "paradox/repair.h"
#include "paradox/table_protect.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/support/table_snapshot.h"

namespace {

namespace fs = std::filesystem;
using paradox::PutU16LE;
using paradox::PutU32LE;
using testing_support::BlockOffset;
using testing_support::ItemIds;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

constexpr int kRecords = testing_support::kItemsRecords;

std::string Px(const std::string& db) { return db.substr(0, db.size() - 2) + "PX"; }
std::string Mb(const std::string& db) { return db.substr(0, db.size() - 2) + "MB"; }

// Where the descriptor of record `slot` of block `block` lies (Notes, M20:
// a 10-byte leader at 204).
size_t NoteDescriptor(const std::string& db, uint32_t block, int slot) {
  return BlockOffset(db, block) + 6 + slot * 224 + 204 + 10;
}

std::multiset<int64_t> IdRange(int64_t first, int64_t last) {
  std::multiset<int64_t> ids;
  for (int64_t i = first; i <= last; ++i) ids.insert(i);
  return ids;
}

std::multiset<int64_t> Without(std::multiset<int64_t> ids, int64_t first, int64_t last) {
  for (int64_t i = first; i <= last; ++i) ids.erase(i);
  return ids;
}

// Edits the bytes of one file of the table.
void Edit(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes = ReadFileBytes(path);
  change(bytes);
  WriteFileBytes(path, bytes);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::string& db)> damage;
  bool like;              // repaired --like a sound sister table
  uint64_t kept;          // records in the repaired table
  uint64_t set_aside;     // records in the side table
  uint64_t lost;          // records the report counts as lost
  std::multiset<int64_t> ids;  // of the repaired table
  uint64_t shortened = 0;      // notes cut to their leader
  std::vector<int64_t> unused_notes = {};  // Ids whose notes no record uses any more, written out
};

std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }

const DamageCase kDamages[] = {
    {"ZeroedNextLink",
     [](const std::string& db) { Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 3)], 0); }); },
     false, kRecords, 0, 0, IdRange(1, kRecords)},
    {"LoopingNextLink",
     [](const std::string& db) { Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 5)], 2); }); },
     false, kRecords, 0, 0, IdRange(1, kRecords)},
    {"WrongBlockCount",
     [](const std::string& db) {
       Edit(db, [](std::string& b) {
         PutU16LE(&b[paradox::hdr::kBlocksInUse], 3);
         PutU16LE(&b[paradox::hdr::kFileBlocks], 4);
       });
     },
     false, kRecords, 0, 0, IdRange(1, kRecords)},
    {"WrongRecordCount",
     [](const std::string& db) { Edit(db, [](std::string& b) { PutU32LE(&b[paradox::hdr::kNumRecords], 99); }); },
     false, kRecords, 0, 0, IdRange(1, kRecords)},
    {"DestroyedFieldListWithLike",
     [](const std::string& db) {
       Edit(db, [](std::string& b) { std::fill(b.begin() + 0x78, b.begin() + 0x78 + 6, '\0'); });
     },
     true, kRecords, 0, 0, IdRange(1, kRecords)},
    // Blocks 1-6 whole, two of block 7's four records, blocks 8-10 gone.
    {"DbCutMidBlock",
     [](const std::string& db) {
       Edit(db, [](std::string& b) { b.resize(BlockOffset(b, 7) + 6 + 2 * 224 + 100); });
     },
     false, 26, 0, 14, IdRange(1, 26), 0, {28, 30, 32, 34, 36, 38, 40}},
    // A stale copy of block 2 at the end of the file, and block 3's link
    // cut: the copy's keys are those of records the chain holds, so its
    // records go aside.
    {"DuplicateKeys",
     [](const std::string& db) {
       Edit(db, [](std::string& b) {
         PutU16LE(&b[BlockOffset(b, 3)], 0);
         b += b.substr(BlockOffset(b, 2), 1024);
         PutU16LE(&b[paradox::hdr::kFileBlocks], testing_support::kItemsFreeBlock + 1);
         PutU16LE(&b[paradox::hdr::kMaxBlocks], testing_support::kItemsFreeBlock + 1);
       });
     },
     false, kRecords, 4, 0, IdRange(1, kRecords)},
    // Two records of the chain under one key: the second goes aside.
    {"DuplicateKeyInChain",
     [](const std::string& db) {
       Edit(db, [](std::string& b) { testing_support::PutRecordInteger(&b[BlockOffset(b, 2) + 6 + 224], 4, 5); });
     },
     false, kRecords - 1, 1, 0, Without(IdRange(1, kRecords), 6, 6)},
    {"MissingPrimaryIndex", [](const std::string& db) { fs::remove(Px(db)); }, false, kRecords, 0, 0,
     IdRange(1, kRecords)},
    {"StalePrimaryIndex",
     [](const std::string& db) {
       Edit(Px(db), [](std::string& b) { std::fill(b.begin() + 0x800, b.end(), '\x7f'); });
     },
     false, kRecords, 0, 0, IdRange(1, kRecords)},
    // A record counter in a block header no count can be: the block's
    // records are looked at one by one and kept aside, in doubt.
    {"ImpossibleBlockCount",
     [](const std::string& db) { Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 4) + 4], 5); }); },
     false, kRecords - 4, 4, 0, Without(IdRange(1, kRecords), 13, 16)},
    // The notes of even Ids (300 bytes) live in the .MB, twelve to a
    // sub-allocated block: 4096 holds those of 2..24, 8192 those of 26..40.
    {"MissingMb", [](const std::string& db) { fs::remove(Mb(db)); }, false, kRecords, 0, 0,
     IdRange(1, kRecords), 20},
    {"MbCutShort", [](const std::string& db) { Edit(Mb(db), [](std::string& b) { b.resize(8192 + 100); }); },
     false, kRecords, 0, 0, IdRange(1, kRecords), 8},
    {"MbBlockHeaderDamaged", [](const std::string& db) { Edit(Mb(db), [](std::string& b) { b[4096] = 0x77; }); },
     false, kRecords, 0, 0, IdRange(1, kRecords), 12},
    // Id 2's note points at a free slot of its block; its own value, no
    // longer used, is written out as a file.
    {"BlobPointerIntoFreedSpace",
     [](const std::string& db) {
       const std::string mb = ReadFileBytes(Mb(db));
       Edit(db, [&mb](std::string& b) {
         const size_t at = NoteDescriptor(b, 1, 1);
         const uint32_t block = paradox::GetU32LE(&b[at]) & 0xFFFFFF00u;
         uint32_t free_slot = 0;
         while (paradox::GetMbSlot(mb.data() + block, free_slot).live()) ++free_slot;
         PutU32LE(&b[at], block | free_slot);
       });
     },
     false, kRecords, 0, 0, IdRange(1, kRecords), 1, {2}},
};

class RepairDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(RepairDamage, SalvagesReportsAndLeavesACleanTable) {
  const DamageCase& c = GetParam();
  testing_support::TempDir dir;
  const std::string db = dir.File("ITEMS.DB");
  testing_support::MakeItemsTable(db);
  ASSERT_TRUE(testing_support::CheckProblems(db).empty());
  c.damage(db);
  const std::string damaged_db = fs::exists(db) ? ReadFileBytes(db) : "";

  paradox::RepairOptions options;
  if (c.like) {
    options.like = dir.File("SISTER.DB");
    testing_support::MakeItemsTable(options.like);
  }
  paradox::RepairReport report;
  paradox::Status s = paradox::RepairTable(paradox::FileSystem::Default(), db, options, nullptr, &report);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_FALSE(report.problems.empty());
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(report.kept(), c.kept);
  EXPECT_EQ(report.set_aside, c.set_aside);
  EXPECT_EQ(report.lost_records(), c.lost);
  EXPECT_EQ(report.header_from_like, c.like);

  EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
  const std::multiset<int64_t> ids = ItemIds(db);
  EXPECT_EQ(ids, c.ids);
  // Nothing deleted comes back, in the table or aside.
  std::multiset<int64_t> everywhere = ids;
  if (c.set_aside > 0) {
    ASSERT_FALSE(report.side_table.empty());
    const std::multiset<int64_t> aside = ItemIds(report.side_table);
    EXPECT_EQ(aside.size(), c.set_aside);
    EXPECT_EQ(testing_support::CheckProblems(report.side_table), std::vector<std::string>());
    everywhere.insert(aside.begin(), aside.end());
  } else {
    EXPECT_TRUE(report.side_table.empty());
  }
  EXPECT_EQ(everywhere.lower_bound(testing_support::kItemsFirstDeletedId), everywhere.end());
  // The damaged files are kept as they were.
  ASSERT_FALSE(report.damaged_folder.empty());
  EXPECT_EQ(ReadFileBytes(report.damaged_folder + "/ITEMS.DB"), damaged_db);
  // Every note reads: whole, or its first ten bytes where the .MB lost it.
  uint64_t shortened = 0;
  for (const auto& row : testing_support::ReadAllValues(db)) {
    ASSERT_EQ(row.size(), 3u);
    const std::string note = testing_support::ItemsNote(paradox::GetRecordInt(row[0].data(), 4));
    if (row[2] != note) {
      EXPECT_EQ(row[2], note.substr(0, 10));
      ++shortened;
    }
  }
  EXPECT_EQ(shortened, c.shortened);
  EXPECT_EQ(report.table_values.shortened, c.shortened);
  EXPECT_EQ(report.table_values.losses.size(), c.shortened);
  std::multiset<std::string> written, expected;
  for (const std::string& f : report.value_files) {
    EXPECT_EQ(f.substr(f.size() - 4), ".txt");
    written.insert(ReadFileBytes(report.value_folder + "/" + f));
  }
  for (int64_t id : c.unused_notes) expected.insert(testing_support::ItemsNote(id));
  EXPECT_EQ(written, expected);
  EXPECT_EQ(report.NothingLost(), c.lost == 0 && c.shortened == 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepairDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A sample with a secondary index on City (CUSTOMER.X06/.Y06, 20 records,
// four blocks of five): the index is rebuilt from the records, and the
// check, which sets every entry against its record, finds it sound.
struct IndexCase {
  const char* name;
  std::function<void(const std::string& db)> damage;
  bool rebuilt;  // else left out, and named
};

std::ostream& operator<<(std::ostream& os, const IndexCase& c) { return os << c.name; }

std::string Sibling(const std::string& db, const char* ext) { return db.substr(0, db.size() - 2) + ext; }

const IndexCase kIndexCases[] = {
    {"ChainCut",
     [](const std::string& db) { Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 2)], 0); }); }, true},
    {"ChangeCounterDisagrees",
     [](const std::string& db) {
       Edit(Sibling(db, "X06"), [](std::string& b) { ++b[paradox::hdr::kChangeCount2]; });
     },
     true},
    {"StaleEntries",
     [](const std::string& db) {
       Edit(Sibling(db, "X06"), [](std::string& b) { std::fill(b.begin() + 0x800 + 6, b.begin() + 0x800 + 30, 'Q'); });
     },
     true},
    {"PartnerMissing",
     [](const std::string& db) {
       fs::remove(Sibling(db, "Y06"));
       Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 2)], 0); });
     },
     false},
};

class RepairIndexes : public ::testing::TestWithParam<IndexCase> {};

TEST_P(RepairIndexes, RebuildsFromTheRecords) {
  const IndexCase& c = GetParam();
  const std::string sample = testing_support::SamplePath("paradoxdriver/db/CUSTOMER.DB");
  if (sample.empty()) GTEST_SKIP() << "sample missing";
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(sample, dir.path());
  const auto values = testing_support::ReadAllValues(db);
  c.damage(db);
  paradox::RepairReport report;
  paradox::Status s = paradox::RepairTable(db, {}, nullptr, &report);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(report.changed);
  EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadAllValues(db), values);
  const auto& named = c.rebuilt ? report.indexes_rebuilt : report.indexes_left_out;
  EXPECT_TRUE(std::any_of(named.begin(), named.end(),
                          [](const std::string& n) { return n.rfind("CUSTOMER.X06", 0) == 0; }));
  EXPECT_EQ(report.NothingLost(), c.rebuilt);
  EXPECT_EQ(fs::exists(Sibling(db, "X06")), c.rebuilt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RepairIndexes, ::testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A protected table is repaired through its password and stays protected
// by it: blocks and values are written through the same scrambling.
TEST(Repair, ProtectedTableKeepsItsPassword) {
  testing_support::TempDir dir;
  const std::string db = dir.File("NOTES.DB");
  paradox::TableSpec shape;
  shape.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Notes", paradox::FieldType::kMemo, 20}};
  shape.block_size = 1024;
  ASSERT_TRUE(paradox::CreateTable(db, shape).ok());
  {
    std::unique_ptr<paradox::Table> table;
    paradox::OpenOptions options;
    options.writable = true;
    ASSERT_TRUE(paradox::Table::Open(db, options, &table).ok());
    std::vector<std::vector<paradox::FieldUpdate>> records;
    for (int64_t id = 1; id <= 200; ++id) {
      std::string key(4, '\0');
      testing_support::PutRecordInteger(key.data(), 4, id);
      records.push_back({{0, key}, {1, testing_support::ItemsNote(id)}});
    }
    ASSERT_TRUE(table->AppendRecords(records).ok());
  }
  ASSERT_TRUE(paradox::ChangeTablePassword(db, "", "secret").ok());
  const auto values = testing_support::ReadAllValues(db, "secret");
  Edit(db, [](std::string& b) { PutU32LE(&b[paradox::hdr::kNumRecords], 7); });

  paradox::RepairOptions options;
  options.password = "secret";
  paradox::RepairReport report;
  paradox::Status s = paradox::RepairTable(db, options, nullptr, &report);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(report.kept(), 200u);
  EXPECT_EQ(testing_support::CheckProblems(db, "secret"), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadAllValues(db, "secret"), values);
  std::vector<std::string> problems;
  EXPECT_TRUE(paradox::CheckTable(db, &problems).IsEncrypted());
}

TEST(Repair, SoundTableIsLeftAlone) {
  testing_support::TempDir dir;
  const std::string db = dir.File("ITEMS.DB");
  testing_support::MakeItemsTable(db);
  const auto before = testing_support::ReadFolder(dir.path());
  paradox::RepairReport report;
  ASSERT_TRUE(paradox::RepairTable(db, {}, nullptr, &report).ok());
  EXPECT_TRUE(report.problems.empty());
  EXPECT_FALSE(report.changed);
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

// A dry run and a repair that cannot know the fields both change nothing.
TEST(Repair, DryRunAndUnknownFieldsWriteNothing) {
  testing_support::TempDir dir;
  const std::string db = dir.File("ITEMS.DB");
  testing_support::MakeItemsTable(db);
  Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 3)], 0); });
  auto before = testing_support::ReadFolder(dir.path());
  paradox::RepairOptions dry;
  dry.dry_run = true;
  paradox::RepairReport report;
  ASSERT_TRUE(paradox::RepairTable(db, dry, nullptr, &report).ok());
  EXPECT_EQ(report.kept(), uint64_t{kRecords});
  EXPECT_EQ(report.orphan_records, uint64_t{kRecords - 12});
  EXPECT_FALSE(report.changed);
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);

  Edit(db, [](std::string& b) { std::fill(b.begin() + 0x78, b.begin() + 0x78 + 6, '\0'); });
  before = testing_support::ReadFolder(dir.path());
  paradox::Status s = paradox::RepairTable(db, {}, nullptr, &report);
  EXPECT_TRUE(s.IsCorruption());
  EXPECT_NE(s.message().find("--like"), std::string::npos) << s.message();
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

// Cancelled between blocks: nothing changes.
TEST(Repair, CancelChangesNothing) {
  struct CancelAt : paradox::RepairObserver {
    uint64_t calls = 0;
    void Progress(uint64_t, uint64_t) override { ++calls; }
    bool Cancelled() override { return calls >= 3; }
  } observer;
  testing_support::TempDir dir;
  const std::string db = dir.File("ITEMS.DB");
  testing_support::MakeItemsTable(db);
  Edit(db, [](std::string& b) { PutU16LE(&b[BlockOffset(b, 3)], 0); });
  const auto before = testing_support::ReadFolder(dir.path());
  paradox::RepairReport report;
  EXPECT_FALSE(paradox::RepairTable(db, {}, &observer, &report).ok());
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

// The power fails after each write of the repair in turn. Afterwards the
// table (once opened, which settles a replacement) is the damaged one or
// the repaired one, and a second repair ends with the repaired table.
TEST(Repair, PowerCutAfterEveryWrite) {
  int budget = 0;
  for (;; ++budget) {
    SCOPED_TRACE("cut after " + std::to_string(budget) + " changes");
    testing_support::TempDir dir;
    const std::string db = dir.File("ITEMS.DB");
    testing_support::MakeItemsTable(db);
    // A cut link and a stale block: records from the chain, from cut-off
    // blocks and into the side table.
    Edit(db, [](std::string& b) {
      PutU16LE(&b[BlockOffset(b, 3)], 0);
      b += b.substr(BlockOffset(b, 2), 1024);
      PutU16LE(&b[paradox::hdr::kFileBlocks], testing_support::kItemsFreeBlock + 1);
      PutU16LE(&b[paradox::hdr::kMaxBlocks], testing_support::kItemsFreeBlock + 1);
    });
    const std::string damaged = ReadFileBytes(db);
    testing_support::FaultInjectionFileSystem cut(budget);
    paradox::RepairReport report;
    paradox::Status s = paradox::RepairTable(&cut, db, {}, nullptr, &report);
    if (s.ok()) {
      EXPECT_GT(budget, 5);
      EXPECT_EQ(ItemIds(db), IdRange(1, kRecords));
      break;
    }
    ASSERT_TRUE(cut.cut()) << s.message();
    cut.PowerOn();
    {
      std::unique_ptr<paradox::Table> table;
      paradox::OpenOptions writable;
      writable.writable = true;
      ASSERT_TRUE(paradox::Table::Open(db, writable, &table).ok());
    }
    if (ReadFileBytes(db) != damaged) {
      EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
      EXPECT_EQ(ItemIds(db), IdRange(1, kRecords));
    }
    s = paradox::RepairTable(db, {}, nullptr, &report);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
    EXPECT_EQ(ItemIds(db), IdRange(1, kRecords));
    ASSERT_LT(budget, 200);
  }
}

}  // namespace
