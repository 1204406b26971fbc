// Creating tables, appending to them, and who may write: one writer at a
// time, readers share, read-only files refuse changes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <utility>

#include "paradox/coding.h"
#include "paradox/memory_file_system.h"
#include "paradox/secondary_index.h"
#include "paradox/paradox_table.h"
#include "paradox/table_impl.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/folded_index.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using paradox::FieldType;
using testing_support::CheckProblems;

std::unique_ptr<paradox::Table> Open(const std::string& path, bool writable, paradox::Status* s) {
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = writable;
  *s = paradox::Table::Open(path, o, &t);
  return t;
}

TEST(CreateTable, HeaderHasTheShapeOfAnEmptyEngineTable) {
  REQUIRE_SAMPLE(empty, "rparadox/extdata/empty.db");
  testing_support::TempDir dir;
  paradox::TableSpec spec;  // empty.db's fields
  spec.fields = {{"ID", FieldType::kLong, 0},          {"ScientificName", FieldType::kAlpha, 30},
                 {"CommonName", FieldType::kAlpha, 30}, {"Order", FieldType::kAlpha, 20},
                 {"Genus", FieldType::kAlpha, 20},      {"Notes", FieldType::kMemo, 20},
                 {"Picture", FieldType::kGraphic, 11}};
  spec.block_size = 2048;
  const std::string path = dir.File("empty.db");
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
  const std::string want = testing_support::ReadFileBytes(empty);
  const std::string got = testing_support::ReadFileBytes(path);
  ASSERT_EQ(got.size(), want.size());
  // Runtime garbage, change counters, time and the stored file name may differ.
  const size_t n = 7, names = 0x78 + 2 * n;
  auto ignored = [&](size_t i) {
    return (i >= 0x12 && i < 0x14) || (i >= 0x16 && i < 0x1E) || i == 0x2D || i == 0x2E ||
           (i >= 0x30 && i < 0x38) || (i >= 0x60 && i < 0x64) || (i >= names && i < names + 4 + 4 * n + 261);
  };
  for (size_t i = 0; i < want.size(); ++i)
    if (!ignored(i)) { EXPECT_EQ(static_cast<uint8_t>(got[i]), static_cast<uint8_t>(want[i])) << "offset " << i; }
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("empty.mb")),
            testing_support::ReadFileBytes(testing_support::SamplePath("rparadox/extdata/empty.mb")));
}

TEST(CreateTable, KeyedTableTakesRecordsInKeyOrder) {
  testing_support::TempDir dir;
  paradox::TableSpec spec;
  // Three records to a 1 KiB block: 310 records need a two-level index.
  spec.fields = {{"Id", FieldType::kAutoInc, 0}, {"Name", FieldType::kAlpha, 255}, {"Notes", FieldType::kMemo, 15}};
  spec.key_fields = 1;
  spec.code_page = 1250;
  spec.block_size = 1024;
  const std::string path = dir.File("T.DB");
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(t->info().code_page, 1250);
  EXPECT_EQ(t->record_count(), 0u);
  for (int i = 0; i < 310; ++i)
    ASSERT_TRUE(t->AppendRecord({{1, std::string(255, 'a' + i % 26)}, {2, std::string(i * 7, 'x')}}).ok());
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("T.PX"))[0x20], 2);  // index levels
  std::string rec;
  ASSERT_TRUE(t->ReadRecord(299, &rec).ok());
  EXPECT_EQ(paradox::GetRecordInt(rec.data(), 4), 300);  // autoincrement
  std::string key(4, '\0');
  paradox::PutRecordInt(key.data(), 4, 5);
  EXPECT_TRUE(t->AppendRecord({{0, key}}).code() == paradox::Status::Code::kNotSupported);
  paradox::PutRecordInt(key.data(), 4, 300);
  EXPECT_FALSE(t->AppendRecord({{0, key}}).ok());
  ASSERT_TRUE(t->DeleteRecord(150).ok());
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadAllValues(path).size(), 309u);
}

TEST(CreateTable, RejectsImpossibleSpecs) {
  testing_support::TempDir dir;
  struct Case { paradox::TableSpec spec; } cases[] = {
      {{{}, 0}},
      {{{{"A", FieldType::kAlpha, 0}}, 0}},
      {{{{"M", FieldType::kMemo, 5}}, 0}},
      {{{{"M", FieldType::kMemo, 20}}, 1}},
      {{{{"A", FieldType::kLong, 0}}, 0, 1252, 0x09}},
  };
  for (const auto& c : cases) EXPECT_FALSE(paradox::CreateTable(dir.File("x.db"), c.spec).ok());
}

// The memo sample on the real file system or in memory; both lock alike.
class Locking : public testing::TestWithParam<bool /* in memory */> {
 protected:
  void SetUp() override {
    const std::string src = testing_support::SamplePath("paradoxdriver/fields/memo.db");
    if (src.empty()) GTEST_SKIP() << "sample not found";
    if (GetParam()) {
      fs_ = &memory_;
      path_ = "t/memo.db";
      memory_.SetFile(path_, testing_support::ReadFileBytes(src));
      memory_.SetFile("t/memo.mb", testing_support::ReadFileBytes(src.substr(0, src.size() - 2) + "mb"));
    } else {
      fs_ = paradox::FileSystem::Default();
      path_ = testing_support::CopyTable(src, dir_.path());
    }
  }
  std::unique_ptr<paradox::TableImpl> Open(bool writable, paradox::Status* s) {
    std::unique_ptr<paradox::TableImpl> t;
    paradox::OpenOptions o;
    o.writable = writable;
    *s = paradox::TableImpl::Open(fs_, path_, o, &t);
    return t;
  }
  std::string Memo(paradox::Table& t, uint64_t r) {
    std::string record, bytes;
    paradox::Status s = t.ReadRecord(r, &record);
    if (s.ok()) s = t.ReadBlob(record, 1, &bytes);
    return s.ok() ? bytes : "<" + s.message() + ">";
  }
  std::string Bytes() {
    std::string mb = path_.substr(0, path_.size() - 2) + "mb";
    if (GetParam()) return memory_.GetFile(path_) + memory_.GetFile(mb);
    return testing_support::ReadFileBytes(path_) + testing_support::ReadFileBytes(mb);
  }

  testing_support::TempDir dir_;
  paradox::MemoryFileSystem memory_;
  paradox::FileSystem* fs_ = nullptr;
  std::string path_;
};

// Readers come and go while a writer has the table; a second writer is
// refused; a change waits for the readers that have the table open, and
// fails as "locked" meanwhile without touching a file.
TEST_P(Locking, ReadersShareTheTableWithItsWriter) {
  paradox::Status s;
  auto writer = Open(true, &s);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(writer->writable());
  Open(true, &s);
  EXPECT_TRUE(s.IsLocked());
  EXPECT_EQ(s.message(), "Table memo is locked by another program");

  auto reader = Open(false, &s);
  ASSERT_TRUE(s.ok()) << s.message();
  const std::string old_value = Memo(*reader, 0);
  ASSERT_EQ(old_value.size(), 555u);
  const std::string bytes = Bytes();
  const std::string value(700, 'v');
  struct Write {
    const char* name;
    std::function<paradox::Status()> run;
  } writes[] = {
      {"update", [&] { return writer->UpdateRecord(0, {{1, value}}); }},
      {"append", [&] {
         std::string id(4, '\0');
         paradox::PutRecordInt(id.data(), 4, 99);
         return writer->AppendRecord({{0, id}});
       }},
      {"delete", [&] { return writer->DeleteRecord(1); }},
  };
  for (const Write& w : writes) {
    s = w.run();
    EXPECT_TRUE(s.IsLocked()) << w.name << ": " << s.message();
    EXPECT_EQ(s.message(), "Table memo is locked by another program") << w.name;
    EXPECT_EQ(Bytes(), bytes) << w.name;
    EXPECT_EQ(Memo(*reader, 0), old_value) << w.name;
  }
  reader.reset();
  ASSERT_TRUE(writes[0].run().ok());
  reader = Open(false, &s);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(Memo(*reader, 0), value);
  reader.reset();
  writer.reset();
  ASSERT_TRUE(Open(true, &s) && s.ok()) << s.message();
}

// A file system whose files report their first write, so that a test can
// try to open the table while a change is half made.
class ProbeFileSystem : public paradox::MemoryFileSystem {
 public:
  std::function<void()> on_first_write;
  std::function<void()> on_each_write;

  paradox::Status Open(const std::string& path, paradox::OpenMode mode,
                       std::unique_ptr<paradox::File>* file) override {
    paradox::Status s = MemoryFileSystem::Open(path, mode, file);
    if (s.ok()) *file = std::make_unique<ProbeFile>(std::move(*file), this);
    return s;
  }

 private:
  class ProbeFile : public paradox::File {
   public:
    ProbeFile(std::unique_ptr<paradox::File> base, ProbeFileSystem* fs) : base_(std::move(base)), fs_(fs) {}
    paradox::Status Size(uint64_t* size) const override { return base_->Size(size); }
    paradox::Status ReadAt(uint64_t o, size_t n, char* out) const override { return base_->ReadAt(o, n, out); }
    paradox::Status WriteAt(uint64_t o, std::string_view d) override {
      if (auto probe = std::exchange(fs_->on_first_write, nullptr)) probe();
      if (fs_->on_each_write) fs_->on_each_write();
      return base_->WriteAt(o, d);
    }
    paradox::Status Truncate(uint64_t size) override { return base_->Truncate(size); }
    paradox::Status Sync() override { return base_->Sync(); }

   private:
    std::unique_ptr<paradox::File> base_;
    ProbeFileSystem* fs_;
  };
};

TEST(Locking, NoReaderOpensTheTableWhileAChangeIsHalfMade) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  const std::string value(700, 'v');
  std::string id(4, '\0');
  paradox::PutRecordInt(id.data(), 4, 99);
  struct Write {
    const char* name;
    std::function<paradox::Status(paradox::Table&)> run;
  } writes[] = {
      {"update", [&](paradox::Table& t) { return t.UpdateRecord(0, {{1, value}}); }},
      {"append", [&](paradox::Table& t) { return t.AppendRecord({{0, id}, {1, value}}); }},
      {"delete", [&](paradox::Table& t) { return t.DeleteRecord(1); }},
  };
  for (const Write& w : writes) {
    ProbeFileSystem fs;
    fs.SetFile("t/memo.db", testing_support::ReadFileBytes(src));
    fs.SetFile("t/memo.mb", testing_support::ReadFileBytes(src.substr(0, src.size() - 2) + "mb"));
    paradox::OpenOptions o;
    o.writable = true;
    std::unique_ptr<paradox::TableImpl> writer, reader;
    ASSERT_TRUE(paradox::TableImpl::Open(&fs, "t/memo.db", o, &writer).ok());
    paradox::Status during;
    bool probed = false;
    fs.on_first_write = [&] {
      probed = true;
      during = paradox::TableImpl::Open(&fs, "t/memo.db", {}, &reader);
    };
    ASSERT_TRUE(w.run(*writer).ok()) << w.name;
    EXPECT_TRUE(probed) << w.name;
    EXPECT_TRUE(during.IsLocked()) << w.name << ": " << during.message();
    EXPECT_TRUE(paradox::TableImpl::Open(&fs, "t/memo.db", {}, &reader).ok()) << w.name;
  }
}

// A program that cannot write the .DB cannot take the lock that undoing a
// journal needs; it only looks at the journal, under a reader's lock: a
// valid one refuses the open with the reason, an invalid one is left alone
// and the table is read.
TEST(Locking, AReaderThatCannotWriteOnlyLooksAtAJournal) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  const std::string db = testing_support::ReadFileBytes(src);
  const std::string mb = testing_support::ReadFileBytes(src.substr(0, src.size() - 2) + "mb");
  std::string valid;  // the journal of a delete, as complete as it gets
  {
    ProbeFileSystem fs;
    fs.SetFile("t/memo.db", db);
    fs.SetFile("t/memo.mb", mb);
    fs.on_each_write = [&] {
      if (fs.Exists("t/memo.db-journal")) valid = fs.GetFile("t/memo.db-journal");
    };
    std::unique_ptr<paradox::TableImpl> t;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::TableImpl::Open(&fs, "t/memo.db", o, &t).ok());
    ASSERT_TRUE(t->DeleteRecord(1).ok());
  }
  ASSERT_FALSE(valid.empty());
  struct Case {
    const char* name;
    std::string journal;
    bool opens;
    const char* message;
  } cases[] = {
      {"valid", valid, false, "must be undone before the table can be read, which needs write access"},
      {"invalid", "not a journal at all", true, ""},
  };
  for (const Case& c : cases) {
    paradox::MemoryFileSystem fs;
    fs.SetFile("t/memo.db", db);
    fs.SetFile("t/memo.mb", mb);
    fs.SetFile("t/memo.db-journal", c.journal);
    fs.SetReadOnly("t/memo.db", true);
    std::unique_ptr<paradox::TableImpl> t;
    paradox::Status s = paradox::TableImpl::Open(&fs, "t/memo.db", {}, &t);
    EXPECT_EQ(s.ok(), c.opens) << c.name << ": " << s.message();
    EXPECT_NE(s.message().find(c.message), std::string::npos) << c.name << ": " << s.message();
    EXPECT_EQ(fs.GetFile("t/memo.db-journal"), c.journal) << c.name;
    EXPECT_EQ(fs.GetFile("t/memo.db"), db) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, Locking, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "Memory" : "Posix";
                         });

TEST(ReadOnly, WriteProtectedTableOpensButRefusesChanges) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  std::string db = testing_support::ReadFileBytes(path);
  db[0x38] = 1;
  testing_support::WriteFileBytes(path, db);
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(t->writable());
  for (paradox::Status w : {t->UpdateRecord(0, {{1, "x"}}), t->DeleteRecord(0), t->AppendRecord({})}) {
    EXPECT_TRUE(w.IsReadOnly());
    EXPECT_EQ(w.message(), "Cannot modify a read-only dataset");
  }
  EXPECT_EQ(testing_support::ReadFileBytes(path), db);
}

TEST(Update, RefusesChangingAKeyField) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  paradox::Status s;
  auto t = Open(path, true, &s);
  std::string key(4, '\0');
  paradox::PutRecordInt(key.data(), 4, 99);
  EXPECT_FALSE(t->UpdateRecord(0, {{0, key}}).ok());
  EXPECT_EQ(testing_support::ReadFileBytes(path), testing_support::ReadFileBytes(src));
}

TEST(Update, RefusesChangingAFieldOfASecondaryIndex) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");  // CUSTOMER.X06 indexes City
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  paradox::Status s;
  auto t = Open(path, true, &s);
  const int city = t->FieldIndex("City");
  std::string record;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  std::string other(t->fields()[city].width, '\0');
  other.replace(0, 4, "Cluj");
  s = t->UpdateRecord(0, {{city, other}});
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("CUSTOMER.X06"), std::string::npos) << s.message();
  // The street is not indexed.
  const int street = t->FieldIndex("Street");
  std::string value(t->fields()[street].width, '\0');
  value.replace(0, 6, "Strada");
  EXPECT_TRUE(t->UpdateRecord(0, {{street, value}}).ok());
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
}

TEST(Update, StoringAnUnchangedBlobValueWritesNothing) {
  REQUIRE_SAMPLE(src, "rparadox/extdata/biolife.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  const std::string mb = path.substr(0, path.size() - 2) + "mb";
  const std::string db_before = testing_support::ReadFileBytes(path);
  const std::string mb_before = testing_support::ReadFileBytes(mb);
  paradox::Status s;
  auto t = Open(path, true, &s);
  std::string record, notes, picture;
  ASSERT_TRUE(t->ReadRecord(3, &record).ok());
  ASSERT_TRUE(t->ReadBlob(record, 6, &notes).ok());
  ASSERT_TRUE(t->ReadBlob(record, 7, &picture).ok());
  ASSERT_TRUE(t->UpdateRecord(3, {{6, notes}, {7, picture}, {1, record.substr(8, 15)}}).ok());
  t.reset();
  EXPECT_EQ(testing_support::ReadFileBytes(path), db_before);
  EXPECT_EQ(testing_support::ReadFileBytes(mb), mb_before);
}

TEST(Append, FillsTheTailThenTakesAFreeBlock) {
  // biolife: keyed on Species No (a Number), 3 blocks of up to 11 records
  // (11, 11, 6) and block 4 on the free list.
  REQUIRE_SAMPLE(src, "rparadox/extdata/biolife.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  const size_t size_before = testing_support::ReadFileBytes(path).size();
  auto before = testing_support::ReadAllValues(path);
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  std::string last;
  ASSERT_TRUE(t->ReadRecord(27, &last).ok());
  const double top = paradox::GetRecordDouble(last.data());
  std::vector<std::string> added;
  for (int i = 1; i <= 6; ++i) {
    std::string key(8, '\0');
    paradox::PutRecordDouble(key.data(), top + i);
    ASSERT_TRUE(t->AppendRecord({{0, key}, {6, std::string(100 * i, 'n')}}).ok());
    added.push_back(key);
  }
  std::string key(8, '\0');
  paradox::PutRecordDouble(key.data(), top);  // not after the last key
  EXPECT_FALSE(t->AppendRecord({{0, key}}).ok());
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadFileBytes(path).size(), size_before);  // block 4 reused
  auto after = testing_support::ReadAllValues(path);
  ASSERT_EQ(after.size(), 34u);
  after.resize(28);
  EXPECT_EQ(after, before);
}

// The City values of CUSTOMER.X06's entries, in index order.
std::vector<std::string> IndexedCities(const std::string& db) {
  const std::string x = db.substr(0, db.size() - 2) + "X06";
  std::unique_ptr<paradox::File> f;
  uint64_t size = 0;
  paradox::TableHeader h;
  std::vector<std::string> entries, cities;
  EXPECT_TRUE(paradox::FileSystem::Default()->Open(x, paradox::OpenMode::kRead, &f).ok());
  EXPECT_TRUE(f->Size(&size).ok());
  EXPECT_TRUE(paradox::ReadHeader(*f, "CUSTOMER.X06", &h).ok());
  EXPECT_TRUE(paradox::ReadChainRecords(*f, size, h, &entries, nullptr).ok());
  for (const std::string& e : entries) cities.push_back(e.substr(0, e.find('\0')));
  return cities;
}

// Every CUSTOMER.X06 entry's Blk Num names the block that holds its record
// (found by CustNo): check takes Blk Num as a hint, the writer keeps it exact.
void ExpectExactBlkNums(const std::string& db) {
  auto read = [](const std::string& path, std::vector<std::string>* records, std::vector<uint32_t>* blocks) {
    std::unique_ptr<paradox::File> f;
    uint64_t size = 0;
    paradox::TableHeader h;
    ASSERT_TRUE(paradox::FileSystem::Default()->Open(path, paradox::OpenMode::kRead, &f).ok());
    ASSERT_TRUE(f->Size(&size).ok());
    ASSERT_TRUE(paradox::ReadHeader(*f, path, &h).ok());
    ASSERT_TRUE(paradox::ReadChainRecords(*f, size, h, records, blocks).ok());
  };
  std::vector<std::string> records, entries;
  std::vector<uint32_t> blocks, unused;
  read(db, &records, &blocks);
  read(db.substr(0, db.size() - 2) + "X06", &entries, &unused);
  std::map<std::string, uint32_t> block_of;  // CustNo -> block
  for (size_t i = 0; i < records.size(); ++i) block_of[records[i].substr(0, 4)] = blocks[i];
  ASSERT_EQ(entries.size(), records.size());
  for (const std::string& e : entries)  // City(15) CustNo(4) Blk Num(2)
    EXPECT_EQ(paradox::GetRecordInt(e.data() + 19, 2), block_of.at(e.substr(15, 4))) << e.substr(0, 15);
}

std::string City(const paradox::Table& t, const std::string& name) {
  std::string v(t.fields()[t.FieldIndex("City")].width, '\0');
  return v.replace(0, name.size(), name);
}

// CUSTOMER.X06 (City, sort order ANSII850): new entries go where the order
// puts them, lower case before upper case; bytewise they would all go last.
TEST(Append, SecondaryIndexEntriesFollowTheSortOrder) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  const int city = t->FieldIndex("City");
  ASSERT_TRUE(t->AppendRecords({{{city, City(*t, "aptos")}}, {{city, City(*t, "santa cruz")}}}).ok());
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  const std::vector<std::string> cities = IndexedCities(path);
  ASSERT_EQ(cities.size(), 22u);
  EXPECT_EQ(cities[0], "aptos");
  EXPECT_EQ(cities[1], "Aptos");
  EXPECT_EQ(cities[10], "santa cruz");
  EXPECT_EQ(cities[11], "Santa Cruz");
  ExpectExactBlkNums(path);
}

// Emptying the head block moves the next block's records into it: their
// entries' Blk Num follow them.
TEST(Delete, EmptiedHeadBlockKeepsBlkNumExact) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t->DeleteRecord(0).ok());  // blocks of 5 records
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  ExpectExactBlkNums(path);
}

// A case-insensitive index takes the new values folded to upper case.
TEST(Append, CaseInsensitiveIndexTakesFoldedValues) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string path = testing_support::FoldedCustomerCopy(dir);
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(t->AppendRecord({{t->FieldIndex("City"), City(*t, "Berkeley")}}).ok());
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  const std::vector<std::string> cities = IndexedCities(path);
  ASSERT_EQ(cities.size(), 21u);
  EXPECT_EQ(cities[2], "APTOS");
  EXPECT_EQ(cities[3], "BERKELEY");
  EXPECT_EQ(cities[4], "LOS GATOS");
  ExpectExactBlkNums(path);
}

// A table keyed on Alpha under a sort order this program does not know
// refuses a second record, naming the order; nothing is written.
TEST(Append, UnsupportedSortOrderIsRefusedByName) {
  testing_support::TempDir dir;
  const std::string path = dir.File("NAMES.DB");
  paradox::TableSpec names;
  names.fields = {{"Name", FieldType::kAlpha, 20}};
  names.key_fields = 1;
  ASSERT_TRUE(paradox::CreateTable(path, names).ok());
  std::string header = testing_support::ReadFileBytes(path);
  const size_t at = header.find("ANSIINTL");
  ASSERT_NE(at, std::string::npos);
  testing_support::WriteFileBytes(path, header.replace(at, 8, "DBWINUS0"));
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(t->AppendRecord({{0, std::string("one") + std::string(17, '\0')}}).ok());  // nothing to order yet
  const auto before = testing_support::ReadFolder(dir.path());
  s = t->AppendRecord({{0, std::string("two") + std::string(17, '\0')}});
  EXPECT_EQ(s.code(), paradox::Status::Code::kNotSupported);
  EXPECT_EQ(s.message(), "Adding a record to a table keyed on Name needs sort order DBWINUS0, which is not supported");
  t.reset();
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

class NoWriteFileSystem : public testing_support::FaultInjectionFileSystem {
 public:
  bool CanWrite(const std::string&) override { return false; }
};

TEST(ReadOnly, UnwritableFileOpensReadOnly) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  NoWriteFileSystem fs;
  std::unique_ptr<paradox::TableImpl> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::TableImpl::Open(&fs, path, o, &t).ok());
  EXPECT_FALSE(t->writable());
  EXPECT_TRUE(t->UpdateRecord(0, {{1, "x"}}).IsReadOnly());
  EXPECT_TRUE(t->DeleteRecord(0).IsReadOnly());
  EXPECT_EQ(fs.changes(), 0);
}

class AppendToEmptied : public testing::TestWithParam<const char*> {};

// A table whose records were all deleted takes a new record holding one
// BLOB value (a picture where there is a graphic field) and nothing else.
TEST_P(AppendToEmptied, TakesARecordWithOneBlobValue) {
  REQUIRE_SAMPLE(src, GetParam());
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  paradox::Status s;
  auto t = Open(path, true, &s);
  ASSERT_TRUE(s.ok());
  while (t->record_count() > 0) ASSERT_TRUE(t->DeleteRecord(t->record_count() - 1).ok());
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  int field = -1;
  for (size_t f = 0; f < t->fields().size(); ++f)
    if (t->fields()[f].is_blob() && (field < 0 || t->fields()[f].type == FieldType::kGraphic))
      field = static_cast<int>(f);
  ASSERT_GE(field, 0);
  std::string value = std::string("\x01\x00\x00\x01\x06\x00\x00\x00", 8) + "BM\x06\x00\x00\x00";
  if (t->fields()[field].type != FieldType::kGraphic) value = std::string(900, 'v');
  ASSERT_TRUE(t->AppendRecord({{field, value}}).ok());
  EXPECT_EQ(t->record_count(), 1u);
  t.reset();
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  auto values = testing_support::ReadAllValues(path);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][field], value);
}

INSTANTIATE_TEST_SUITE_P(Samples, AppendToEmptied,
                         testing::Values("rparadox/extdata/empty.db", "paradoxdriver/fields/graphic240.db",
                                         "paradoxdriver/db/CUSTOMER.DB", "rparadox/extdata/biolife.db"));

TEST(Update, RepeatedEditsReuseFreedSpace) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  const std::string mb = path.substr(0, path.size() - 2) + "mb";
  const size_t initial = testing_support::ReadFileBytes(mb).size();
  paradox::Status s;
  auto t = Open(path, true, &s);
  std::string value;
  for (int i = 0; i < 20; ++i) {
    // Alternately a sub-allocated value and a block run, each replacing the other.
    value = std::string(i % 2 ? 5000 : 600, static_cast<char>('a' + i));
    ASSERT_TRUE(t->UpdateRecord(0, {{1, value}}).ok());
  }
  t.reset();
  EXPECT_LE(testing_support::ReadFileBytes(mb).size(), initial + 2 * 4096);
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  EXPECT_EQ(testing_support::ReadAllValues(path)[0][1], value);
}

TEST(Delete, RefusesWhenAnIndexCannotBeKeptValid) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  struct Case {
    const char* name;
    std::function<void(const std::string& stem)> spoil;
  } cases[] = {
      {"secondary index without its .Y", [](const std::string& stem) { std::remove((stem + ".Y06").c_str()); }},
      {"primary index of another key size",
       [](const std::string& stem) {
         std::string px = testing_support::ReadFileBytes(stem + ".PX");
         px[0] = 12;
         testing_support::WriteFileBytes(stem + ".PX", px);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(src, dir.path());
    const std::string stem = path.substr(0, path.size() - 3);
    c.spoil(stem);
    std::map<std::string, std::string> before;
    for (const char* ext : {".DB", ".MB", ".PX", ".X06", ".Y06"})
      before[ext] = testing_support::ReadFileBytes(stem + ext);
    paradox::Status s;
    auto t = Open(path, true, &s);
    ASSERT_TRUE(s.ok());
    s = t->DeleteRecord(3);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(t->record_count(), 20u);
    for (const auto& [ext, bytes] : before) EXPECT_EQ(testing_support::ReadFileBytes(stem + ext), bytes) << ext;
  }
}

}  // namespace
