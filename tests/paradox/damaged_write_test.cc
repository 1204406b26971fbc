// Writes on damaged copies: a delete or an append that would rely on a
// damaged block chain or free list is refused before any file is touched,
// with an error naming the damage, and the check reports the same damage;
// a damaged .MB free list never hands out space a value still uses, and
// space two values share is not freed under either.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>
#include <map>

#include "paradox/coding.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using paradox::PutU16LE;
using paradox::PutU32LE;

// Songs.DB: one full block (3 records of 1123 bytes in 4 KiB) and block 2 on
// the free list, so an append must take the free block. Keyed on Title
// (A50) under the ascii driver, so any later title may be appended.
constexpr const char* kSongs = "openlp/easyworshipsongs/Songs.DB";
constexpr size_t kBlock2 = 0x800 + 4096;

struct Damage {
  const char* name;
  std::function<void(std::string& db)> damage;
  const char* message;  // a fragment of the refusal
};

std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }

const Damage kDamages[] = {
    {"FreeListHeadIsAChainBlock", [](std::string& db) { PutU16LE(&db[0x4D], 1); },
     "free block 1 is a block of the chain"},
    {"FreeListHeadPastTheFile", [](std::string& db) { PutU16LE(&db[0x4D], 3); },
     "the free list leads to block 3"},
    {"FreeBlockHoldsRecords", [](std::string& db) { PutU16LE(&db[kBlock2 + 4], 0); },
     "free block 2 is not marked empty"},
    {"FreeListLoops", [](std::string& db) { PutU16LE(&db[kBlock2], 2); },
     "the free list loops at block 2"},
    {"FreeListLeadsIntoTheChain", [](std::string& db) { PutU16LE(&db[kBlock2], 1); },
     "free block 1 is a block of the chain"},
    {"LastBlockIsNotTheChainsEnd", [](std::string& db) { PutU16LE(&db[0x10], 2); },
     "the header's last block is 2"},
    {"BlocksInUseDiffer", [](std::string& db) { PutU16LE(&db[0x0A], 2); },
     "the header counts 2 blocks in use"},
    {"RecordCountDiffers", [](std::string& db) { PutU32LE(&db[0x06], 4); },
     "the header counts 4 records"},
    {"HeaderCountsMoreBlocksThanTheFileHolds",
     [](std::string& db) {
       PutU16LE(&db[0x0C], 3);
       PutU16LE(&db[0x3A], 3);
     },
     "its 3 blocks need"},
};

std::map<std::string, std::string> FolderBytes(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = d ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name != "." && name != "..") files[name] = testing_support::ReadFileBytes(dir + "/" + name);
  }
  if (d) closedir(d);
  return files;
}

class DamagedWrite : public testing::TestWithParam<Damage> {};

TEST_P(DamagedWrite, IsRefusedBeforeAnyFileIsTouched) {
  REQUIRE_SAMPLE(src, kSongs);
  const Damage& d = GetParam();
  struct Write {
    const char* name;
    std::function<paradox::Status(paradox::Table&)> run;
  } writes[] = {
      {"append", [](paradox::Table& t) {
         return t.AppendRecord({{0, std::string("~~~") + std::string(47, '\0')},
                                {6, std::string(3000, 'w')}});
       }},
      {"delete", [](paradox::Table& t) { return t.DeleteRecord(1); }},
  };
  for (const Write& w : writes) {
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(src, dir.path());
    std::string db = testing_support::ReadFileBytes(path);
    d.damage(db);
    testing_support::WriteFileBytes(path, db);
    const auto before = FolderBytes(dir.path());
    EXPECT_FALSE(testing_support::CheckProblems(path).empty()) << "the check misses " << d.name;

    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    paradox::Status s = w.run(*t);
    EXPECT_TRUE(s.IsCorruption()) << w.name << ": " << s.message();
    EXPECT_NE(s.message().find(d.message), std::string::npos) << w.name << ": " << s.message();
    t.reset();
    EXPECT_EQ(FolderBytes(dir.path()), before) << w.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Songs, DamagedWrite, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

// The undamaged table takes both writes, the append in the free block.
TEST(DamagedWrite, TheSameWritesWorkOnTheUndamagedTable) {
  REQUIRE_SAMPLE(src, kSongs);
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  const size_t size = testing_support::ReadFileBytes(path).size();
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  ASSERT_TRUE(t->AppendRecord({{0, std::string("~~~") + std::string(47, '\0')}}).ok());
  ASSERT_TRUE(t->DeleteRecord(1).ok());
  t.reset();
  EXPECT_EQ(testing_support::CheckProblems(path), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadFileBytes(path).size(), size);
}

// A .MB free list that names space in use: the writer takes only room that
// its block itself shows free, so every other value survives the store.
TEST(DamagedWrite, MbFreeListNamingLiveSpaceLosesNoValue) {
  struct Case {
    const char* sample;
    uint32_t entry;   // offset | kind
    uint16_t amount;  // blocks of a run, chunks of a sub-allocated block
    uint64_t record;  // whose value is replaced
    int field;
    size_t size;      // by this many bytes
  } cases[] = {
      // CUSTOMER record 4's 14-block run listed as a free run.
      {"paradoxdriver/db/CUSTOMER.DB", 0x2000 | 3, 14, 0, 8, 56000},
      // memo.db's sub-allocated block listed as wholly free.
      {"paradoxdriver/fields/memo.db", 0x1000 | 2, 235, 1, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    REQUIRE_SAMPLE(src, c.sample);
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(src, dir.path());
    const std::string mb_path = path.substr(0, path.size() - 2) + (path.back() == 'b' ? "mb" : "MB");
    std::string mb = testing_support::ReadFileBytes(mb_path);
    PutU32LE(&mb[0x38], c.entry);
    PutU16LE(&mb[0x38 + 4], c.amount);
    testing_support::WriteFileBytes(mb_path, mb);
    auto before = testing_support::ReadAllValues(path);

    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    const std::string value(c.size, 'n');
    EXPECT_TRUE(t->UpdateRecord(c.record, {{c.field, value}}).ok());
    t.reset();
    auto after = testing_support::ReadAllValues(path);
    EXPECT_EQ(after[c.record][c.field], value);
    after[c.record][c.field] = before[c.record][c.field];
    EXPECT_EQ(after, before);
  }
}

// Cross-linked BLOB values: a record whose Comments descriptor is a copy of
// another record's. Changing either value would free space the other still
// uses, so it is refused, naming both, before any file is touched; a value
// of its own in the same table still changes. CUSTOMER: records 1, 2 and 4
// in slots of the sub-allocated block, record 3 in a run, 5 on NULL.
TEST(DamagedWrite, SharedBlobSpaceIsNotFreedUnderAnotherValue) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  struct Case {
    const char* name;
    uint64_t from, to;  // `to` gets a copy of `from`'s Comments field
    uint64_t changed;
    const char* other;  // the other value the refusal names
  } cases[] = {
      {"SlotChangedAtTheOriginal", 1, 5, 1, "record 6 field Comments"},
      {"SlotChangedAtTheCopy", 1, 5, 5, "record 2 field Comments"},
      {"RunChangedAtTheOriginal", 3, 6, 3, "record 7 field Comments"},
      {"RunChangedAtTheCopy", 3, 6, 6, "record 4 field Comments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(src, dir.path());
    int comments = -1;
    {
      std::unique_ptr<paradox::Table> t;
      ASSERT_TRUE(paradox::Table::Open(path, {}, &t).ok());
      comments = t->FieldIndex("Comments");
      ASSERT_GE(comments, 0);
      const paradox::Field& f = t->fields()[comments];
      std::string from, to;
      ASSERT_TRUE(t->ReadRecord(c.from, &from).ok());
      ASSERT_TRUE(t->ReadRecord(c.to, &to).ok());
      std::string db = testing_support::ReadFileBytes(path);
      const size_t at = db.find(to);
      ASSERT_NE(at, std::string::npos);
      db.replace(at + f.offset, f.width, from.substr(f.offset, f.width));
      testing_support::WriteFileBytes(path, db);
    }
    bool reported = false;
    for (const auto& p : testing_support::CheckProblems(path))
      reported = reported || p.find("shares its") != std::string::npos;
    EXPECT_TRUE(reported) << "the check misses the cross-link";
    const auto before = FolderBytes(dir.path());

    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
    for (const std::string& value : {std::string("short"), std::string(700, 'm'), std::string(9000, 'r')}) {
      paradox::Status s = t->UpdateRecord(c.changed, {{comments, value}});
      EXPECT_TRUE(s.IsCorruption()) << s.message();
      EXPECT_NE(s.message().find(c.other), std::string::npos) << s.message();
      EXPECT_EQ(FolderBytes(dir.path()), before);
    }
    // Record 2's value is its own.
    ASSERT_TRUE(t->UpdateRecord(2, {{comments, std::string(600, 'x')}}).ok());
    t.reset();
    const auto values = testing_support::ReadAllValues(path);
    EXPECT_EQ(values[c.from][comments], values[c.to][comments]);
    EXPECT_EQ(values[c.from][comments].find("<error"), std::string::npos);
  }
}

}  // namespace
