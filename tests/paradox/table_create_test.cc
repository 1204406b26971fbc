// Creating a table where one may already be: refused, or replaced whole
// under the old table's lock; a full disk leaves the folder as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using paradox::FieldType;
using testing_support::ReadFolder;

// A disk that fills up after `budget` changes: no file can be created or
// written any more, but names can still be removed and renamed.
class FullDisk : public testing_support::FaultInjectionFileSystem {
 public:
  using FaultInjectionFileSystem::FaultInjectionFileSystem;
  paradox::Status Remove(const std::string& path) override { return Default()->Remove(path); }
  paradox::Status Rename(const std::string& from, const std::string& to) override {
    return Default()->Rename(from, to);
  }
  paradox::Status SyncDir(const std::string& dir) override { return Default()->SyncDir(dir); }
};

paradox::TableSpec SmallSpec() {
  paradox::TableSpec spec;
  spec.fields = {{"Id", FieldType::kLong, 0}, {"Name", FieldType::kAlpha, 20}};
  return spec;
}

// A copy of CUSTOMER (.DB .MB .PX .X06 .Y06) in `dir`.
std::string CustomerCopy(const testing_support::TempDir& dir) {
  const std::string src = testing_support::SamplePath("paradoxdriver/db/CUSTOMER.DB");
  return src.empty() ? "" : testing_support::CopyTable(src, dir.path());
}

TEST(CreateTable, AnyFileOfTheTableMakesItExist) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  for (const char* kept : {"CUSTOMER.DB", "CUSTOMER.MB", "CUSTOMER.PX", "CUSTOMER.X06", "CUSTOMER.Y06"}) {
    testing_support::TempDir dir;
    testing_support::CopyTable(src, dir.path());
    for (const auto& [name, bytes] : ReadFolder(dir.path()))
      if (name != kept) std::remove(dir.File(name).c_str());
    const auto before = ReadFolder(dir.path());
    for (const char* path : {"CUSTOMER.DB", "customer.db"}) {
      paradox::Status s = paradox::CreateTable(dir.File(path), SmallSpec());
      EXPECT_EQ(s.message(), "Table " + std::string(path).substr(0, 8) + " already exists") << kept;
    }
    EXPECT_EQ(ReadFolder(dir.path()), before) << kept;
  }
}

TEST(CreateTable, ReplaceLeavesOnlyTheNewTablesFiles) {
  testing_support::TempDir dir;
  const std::string db = CustomerCopy(dir);
  if (db.empty()) GTEST_SKIP() << "sample not found";
  testing_support::WriteFileBytes(db + "-journal", "left by an interrupted change of the old table");
  ASSERT_TRUE(paradox::CreateTable(db, SmallSpec(), paradox::IfExists::kReplace).ok());
  EXPECT_EQ(ReadFolder(dir.path()).size(), 1u);  // the .DB alone: no .MB, .PX, .X06, .Y06, journal
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(paradox::Table::Open(db, {}, &t).ok());
  EXPECT_EQ(t->record_count(), 0u);
  EXPECT_EQ(t->fields().size(), 2u);
  EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
}

TEST(CreateTable, ReplaceWaitsForNoOtherProgram) {
  testing_support::TempDir dir;
  const std::string db = CustomerCopy(dir);
  if (db.empty()) GTEST_SKIP() << "sample not found";
  const auto before = ReadFolder(dir.path());
  std::unique_ptr<paradox::Table> reader;
  ASSERT_TRUE(paradox::Table::Open(db, {}, &reader).ok());
  paradox::Status s = paradox::CreateTable(db, SmallSpec(), paradox::IfExists::kReplace);
  EXPECT_TRUE(s.IsLocked()) << s.message();
  EXPECT_EQ(s.message(), "Table CUSTOMER is locked by another program");
  reader.reset();
  EXPECT_EQ(ReadFolder(dir.path()), before);
}

// Every point at which the disk can fill, for a new table and for one
// replacing an old table: the folder is as it was, or holds the new table.
TEST(CreateTable, AFullDiskLeavesTheFolderAsItWas) {
  paradox::TableSpec spec = SmallSpec();
  spec.fields.push_back({"Notes", FieldType::kMemo, 20});
  spec.key_fields = 1;
  for (bool replace : {false, true}) {
    bool created = false;
    for (int budget = 0; !created && budget < 50; ++budget) {
      testing_support::TempDir dir;
      const std::string db = replace ? CustomerCopy(dir) : dir.File("NEW.DB");
      if (db.empty()) GTEST_SKIP() << "sample not found";
      const auto before = ReadFolder(dir.path());
      FullDisk fs(budget);
      paradox::Status s = paradox::CreateTable(&fs, db, spec, paradox::IfExists::kReplace);
      created = s.ok();
      if (!created) {
        EXPECT_EQ(ReadFolder(dir.path()), before) << "replace " << replace << ", budget " << budget;
        continue;
      }
      EXPECT_GT(budget, 0);
      EXPECT_EQ(ReadFolder(dir.path()).size(), 3u);  // .DB .MB .PX
      EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
    }
    EXPECT_TRUE(created);
  }
}

// A power cut stops every change, removals included, at every point of a
// replacement; the next open finishes or undoes it. The folder then holds
// the old table as it was or the new table whole (its files and no other,
// a clean check), and no temporary file.
TEST(CreateTable, APowerCutLeavesTheOldTableOrTheNewOneWhole) {
  paradox::TableSpec memo_keyed = SmallSpec();
  memo_keyed.fields.push_back({"Notes", FieldType::kMemo, 20});
  memo_keyed.key_fields = 1;
  const struct {
    const char* name;
    paradox::TableSpec spec;
    bool old_journal;  // the old table has one, left by an interrupted change
    std::vector<std::string> new_files;
  } cases[] = {
      {"no MB, PX or index", SmallSpec(), false, {"CUSTOMER.DB"}},
      {"new MB and PX, old journal", memo_keyed, true, {"CUSTOMER.DB", "CUSTOMER.MB", "CUSTOMER.PX"}},
  };
  for (const auto& c : cases) {
    bool created = false;
    int budget = 0;
    for (; !created && budget < 60; ++budget) {
      SCOPED_TRACE(std::string(c.name) + ", budget " + std::to_string(budget));
      testing_support::TempDir dir;
      const std::string db = CustomerCopy(dir);
      if (db.empty()) GTEST_SKIP() << "sample not found";
      if (c.old_journal) testing_support::WriteFileBytes(db + "-journal", "of the old table");
      const auto before = ReadFolder(dir.path());
      testing_support::FaultInjectionFileSystem fs(budget);
      created = paradox::CreateTable(&fs, db, c.spec, paradox::IfExists::kReplace).ok();
      std::unique_ptr<paradox::Table> t;
      ASSERT_TRUE(paradox::Table::Open(db, {}, &t).ok());
      const auto after = ReadFolder(dir.path());
      if (after == before) {
        EXPECT_FALSE(created);
        continue;
      }
      std::vector<std::string> names;
      for (const auto& [name, bytes] : after) names.push_back(name);
      EXPECT_EQ(names, c.new_files);
      EXPECT_EQ(t->fields().size(), c.spec.fields.size());
      EXPECT_EQ(t->record_count(), 0u);
      t.reset();
      EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
    }
    EXPECT_TRUE(created) << c.name;
    EXPECT_GT(budget, 10) << c.name;
  }
}

// A new table whose creation was cut short: the next create clears what
// was left and makes it whole.
TEST(CreateTable, ACreateAfterACutShortOneLeavesOnlyTheNewTable) {
  paradox::TableSpec spec = SmallSpec();
  spec.fields.push_back({"Notes", FieldType::kMemo, 20});
  spec.key_fields = 1;
  bool created = false;
  for (int budget = 0; !created && budget < 60; ++budget) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    testing_support::TempDir dir;
    const std::string db = dir.File("NEW.DB");
    testing_support::FaultInjectionFileSystem fs(budget);
    created = paradox::CreateTable(&fs, db, spec, paradox::IfExists::kRefuse).ok();
    paradox::Status again = paradox::CreateTable(db, spec, paradox::IfExists::kReplace);
    ASSERT_TRUE(again.ok()) << again.message();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : ReadFolder(dir.path())) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"NEW.DB", "NEW.MB", "NEW.PX"}));
    EXPECT_EQ(testing_support::CheckProblems(db), std::vector<std::string>());
  }
  EXPECT_TRUE(created);
}

TEST(CreateTable, NamesMustBeTellableApartAndPrintable) {
  testing_support::TempDir dir;
  struct Case {
    std::vector<std::string> names;
    uint16_t code_page;
    const char* message;
  } cases[] = {
      {{"Id", "ID"}, 1252, "used twice"},
      {{"Größe", "GRÖßE"}, 1252, "used twice"},
      {{"Ţara", "ţara"}, 1250, "used twice"},
      {{"Şara", "Șara"}, 1250, "used twice"},  // both are 0xAA in code page 1250
      {{"Tab\there"}, 1252, "control character"},
      {{"Bell\x07"}, 1252, "control character"},
      {{"C1\xC2\x85"}, 1252, "control character"},
      {{"名字"}, 936, "only ASCII"},
  };
  for (const Case& c : cases) {
    paradox::TableSpec spec;
    spec.code_page = c.code_page;
    for (const std::string& name : c.names) spec.fields.push_back({name, FieldType::kAlpha, 10});
    paradox::Status s = paradox::CreateTable(dir.File("N.DB"), spec);
    EXPECT_NE(s.message().find(c.message), std::string::npos) << c.names[0] << ": " << s.message();
  }
  EXPECT_TRUE(ReadFolder(dir.path()).empty());
}

TEST(CreateTable, CodePage936TablesCarryTheChinaDriver) {
  testing_support::TempDir dir;
  paradox::TableSpec spec = SmallSpec();
  spec.code_page = 936;
  const std::string db = dir.File("GB.DB");
  paradox::Status s = paradox::CreateTable(db, spec);
  ASSERT_TRUE(s.ok()) << s.message();
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(paradox::Table::Open(db, {}, &t).ok());
  EXPECT_EQ(t->info().code_page, 936);
  EXPECT_EQ(t->info().sort_order_name, "china");
  EXPECT_EQ(t->FieldIndex("name"), 1);
}

}  // namespace
