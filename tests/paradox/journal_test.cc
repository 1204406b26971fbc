// The journal left by an interrupted change, found when a table is opened:
// a file next to the table, so it must not decide what gets written where.
// Journals here are made by an encoder of this test's own, after the byte
// table in paradox/FORMAT.md.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "paradox/coding.h"
#include "paradox/table_impl.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

struct Range {
  uint64_t offset;
  std::string bytes;
};
struct Image {
  std::string name;
  uint64_t size;
  std::vector<Range> ranges;
};

void Put(std::string* out, uint64_t v, int n) {
  char le[8];
  paradox::PutU64LE(le, v);
  out->append(le, n);
}

std::string Journal(const std::vector<Image>& images) {
  std::string j = "LVJ1";
  Put(&j, images.size(), 4);
  for (const Image& im : images) {
    Put(&j, im.name.size(), 2);
    j += im.name;
    Put(&j, im.size, 8);
    Put(&j, im.ranges.size(), 4);
    for (const Range& r : im.ranges) {
      Put(&j, r.offset, 8);
      Put(&j, r.bytes.size(), 4);
      j += r.bytes;
    }
  }
  uint64_t h = 1469598103934665603ull;  // FNV-1a 64
  for (char c : j) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  Put(&j, h, 8);
  return j + "END!";
}

// A copy of memo.db (with memo.mb) in dir/t, and a file dir/victim.txt
// beside that folder.
struct Fixture {
  testing_support::TempDir dir;
  std::string path, mb, journal, victim;
  uint64_t db_size = 0, mb_size = 0;
  testing_support::TableValues values;

  bool Make() {
    const std::string sample = testing_support::SamplePath("paradoxdriver/fields/memo.db");
    if (sample.empty()) return false;
    mkdir(dir.File("t").c_str(), 0755);
    path = testing_support::CopyTable(sample, dir.File("t"));
    mb = path.substr(0, path.size() - 2) + "mb";
    journal = path + "-journal";
    victim = dir.File("victim.txt");
    WriteFileBytes(victim, "precious");
    db_size = ReadFileBytes(path).size();
    mb_size = ReadFileBytes(mb).size();
    values = ReadAllValues(path);
    return true;
  }
  std::string Files() const { return ReadFileBytes(path) + "|" + ReadFileBytes(mb); }
};

paradox::Status OpenWritable(paradox::FileSystem* fs, const std::string& path,
                             std::unique_ptr<paradox::TableImpl>* t) {
  paradox::OpenOptions o;
  o.writable = true;
  return paradox::TableImpl::Open(fs, path, o, t);
}

struct BadJournal {
  const char* name;
  std::function<std::string(const Fixture&)> bytes;
};

std::ostream& operator<<(std::ostream& os, const BadJournal& b) { return os << b.name; }

std::string Evil(const std::string& name, uint64_t size) { return Journal({{name, size, {{0, "EVIL"}}}}); }

const BadJournal kBadJournals[] = {
    {"ParentFolder", [](const Fixture&) { return Evil("../victim.txt", 8); }},
    {"AbsolutePath", [](const Fixture& f) { return Evil(f.victim, 8); }},
    {"Subfolder", [](const Fixture& f) { return Evil("x/memo.mb", f.mb_size); }},
    {"DotDotInsideName", [](const Fixture& f) { return Evil("memo.mb/../../victim.txt", f.mb_size); }},
    {"OtherTable", [](const Fixture&) { return Evil("other.db", 8); }},
    {"OtherExtension", [](const Fixture&) { return Evil("memo.txt", 8); }},
    {"NulInName", [](const Fixture& f) { return Evil(std::string("memo.mb\0x", 9), f.mb_size); }},
    {"MissingFile", [](const Fixture&) { return Evil("memo.X05", 8); }},
    {"NamedTwice",
     [](const Fixture& f) {
       return Journal({{"memo.mb", f.mb_size, {{0, "EVIL"}}}, {"MEMO.MB", f.mb_size, {}}});
     }},
    {"RangePastLength",
     [](const Fixture& f) { return Journal({{"memo.mb", f.mb_size, {{f.mb_size - 2, "EVIL"}}}}); }},
    {"LengthPast4GiB", [](const Fixture&) { return Evil("memo.mb", uint64_t{5} << 30); }},
    // Longer than the file and past every saved byte: no change leaves that.
    {"LengthPastItsBytes", [](const Fixture& f) { return Evil("memo.mb", f.mb_size + 4096); }},
    {"ChecksumWrong",
     [](const Fixture& f) {
       std::string j = Evil("memo.db", f.db_size);
       j[j.size() - 20] ^= 1;  // a byte of the range
       return j;
     }},
    {"NoEndMark",
     [](const Fixture& f) {
       std::string j = Evil("memo.db", f.db_size);
       return j.substr(0, j.size() - 1);
     }},
    {"ForeignMark", [](const Fixture& f) { return "LVJ9" + Evil("memo.db", f.db_size).substr(4); }},
    {"TrailingBytes",
     [](const Fixture& f) {
       std::string j = Evil("memo.db", f.db_size);
       j.insert(j.size() - 12, "x");
       return j;
     }},
};

class InvalidJournal : public testing::TestWithParam<BadJournal> {};

// Never applied, never removed, named by the check; the table reads as it
// is and refuses changes while the journal is there.
TEST_P(InvalidJournal, IsLeftAloneAndReported) {
  Fixture f;
  if (!f.Make()) GTEST_SKIP() << "sample not found";
  const std::string journal = GetParam().bytes(f);
  WriteFileBytes(f.journal, journal);
  const std::string files = f.Files();

  std::unique_ptr<paradox::TableImpl> t;
  paradox::Status s = OpenWritable(paradox::FileSystem::Default(), f.path, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  paradox::Status w = t->UpdateRecord(1, {{1, "changed"}});
  EXPECT_FALSE(w.ok());
  EXPECT_NE(w.message().find("memo.db-journal"), std::string::npos) << w.message();
  t.reset();

  EXPECT_EQ(ReadFileBytes(f.victim), "precious");
  EXPECT_EQ(f.Files(), files);
  EXPECT_EQ(ReadFileBytes(f.journal), journal);
  EXPECT_EQ(ReadAllValues(f.path), f.values);
  const auto problems = CheckProblems(f.path);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("memo.db-journal is not a valid journal"), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Journals, InvalidJournal, testing::ValuesIn(kBadJournals),
                         [](const testing::TestParamInfo<BadJournal>& i) { return i.param.name; });

// A journal cut short before its mark was written (the first four bytes
// still zero) was followed by no change: it is removed, nothing applied.
TEST(UnmarkedJournal, IsRemovedWithoutTouchingTheTable) {
  Fixture f;
  if (!f.Make()) GTEST_SKIP() << "sample not found";
  for (std::string journal : {std::string(), std::string("\0\0", 2), Evil("memo.db", f.db_size)}) {
    if (journal.size() > 4) std::fill_n(journal.begin(), 4, '\0');
    WriteFileBytes(f.journal, journal);
    const std::string files = f.Files();
    std::unique_ptr<paradox::TableImpl> t;
    ASSERT_TRUE(OpenWritable(paradox::FileSystem::Default(), f.path, &t).ok());
    EXPECT_TRUE(t->UpdateRecord(1, {{1, "changed"}}).ok());
    ASSERT_TRUE(t->UpdateRecord(1, {{1, f.values[1][1]}}).ok());
    t.reset();
    EXPECT_FALSE(paradox::FileSystem::Default()->Exists(f.journal));
    EXPECT_EQ(f.Files(), files);
    EXPECT_EQ(CheckProblems(f.path), std::vector<std::string>());
  }
}

class NoWriteFileSystem : public testing_support::FaultInjectionFileSystem {
 public:
  bool CanWrite(const std::string&) override { return false; }
};

// A valid journal in a folder that cannot be written is not half-applied
// and the half-changed table is not read: the open is refused with the
// reason. With write access the change is undone.
TEST(ValidJournal, NeedsWriteAccessToBeUndone) {
  Fixture f;
  if (!f.Make()) GTEST_SKIP() << "sample not found";
  const std::string mb = ReadFileBytes(f.mb);
  // The change was under way: the .MB's header and second block rewritten
  // and a block appended.
  WriteFileBytes(f.journal, Journal({{"memo.mb", f.mb_size, {{0, mb.substr(0, 4096)}, {4096, mb.substr(4096, 4096)}}}}));
  std::string changed = mb + std::string(4096, 'n');
  std::fill_n(changed.begin() + 100, 200, 'n');
  std::fill_n(changed.begin() + 4096, 4096, 'n');
  WriteFileBytes(f.mb, changed);
  const std::string files = f.Files();

  NoWriteFileSystem fs;
  std::unique_ptr<paradox::TableImpl> t;
  paradox::Status s = OpenWritable(&fs, f.path, &t);
  EXPECT_TRUE(s.IsReadOnly()) << s.message();
  EXPECT_NE(s.message().find("needs write access"), std::string::npos) << s.message();
  EXPECT_EQ(fs.changes(), 0);
  EXPECT_EQ(f.Files(), files);
  EXPECT_TRUE(fs.Exists(f.journal));

  ASSERT_TRUE(OpenWritable(paradox::FileSystem::Default(), f.path, &t).ok());
  t.reset();
  EXPECT_FALSE(fs.Exists(f.journal));
  EXPECT_EQ(ReadFileBytes(f.mb), mb);
  EXPECT_EQ(ReadAllValues(f.path), f.values);
  EXPECT_EQ(CheckProblems(f.path), std::vector<std::string>());
}

// Journals of any size are read in bounded pieces: a sparse 3 GB one, a
// 48 MB one whose checksum must be read whole, and a valid one with a 1 MB
// range to write back.
TEST(LargeJournal, IsReadInBoundedPieces) {
  Fixture f;
  if (!f.Make()) GTEST_SKIP() << "sample not found";
  struct Case {
    const char* name;
    std::function<void()> make;
    bool applied;
  };
  const uint64_t big = 48u << 20;
  const Case cases[] = {
      {"sparse 3 GB",
       [&] {
         WriteFileBytes(f.journal, "LVJ1");
         ASSERT_EQ(truncate(f.journal.c_str(), 3ll << 30), 0);
       },
       false},
      {"48 MB, checksum wrong",
       [&] {
         std::string j = Journal({{"memo.mb", big, {{0, std::string(big, 'z')}}}});
         j[j.size() - 100] ^= 1;
         WriteFileBytes(f.journal, j);
       },
       false},
      {"1 MB range",
       [&] { WriteFileBytes(f.journal, Journal({{"memo.mb", 1 << 20, {{0, std::string(1 << 20, 'z')}}}})); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    testing_support::FaultInjectionFileSystem fs;
    std::unique_ptr<paradox::TableImpl> t;
    ASSERT_TRUE(OpenWritable(&fs, f.path, &t).ok());
    t.reset();
    EXPECT_LE(fs.largest_read(), 64u * 1024);
    EXPECT_EQ(fs.Exists(f.journal), !c.applied);
    EXPECT_EQ(ReadFileBytes(f.mb).size(), c.applied ? 1u << 20 : f.mb_size);
    remove(f.journal.c_str());
  }
}

// A change that fails and whose rollback fails too leaves the journal as
// the only way back: every later change is refused, with the first error,
// until the table is reopened, which undoes the change.
TEST(FailedRollback, RefusesEveryChangeUntilReopened) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/db/CUSTOMER.DB");
  int tried = 0;
  for (int budget = 1; budget < 60; ++budget) {
    SCOPED_TRACE("power lost after " + std::to_string(budget) + " changes");
    testing_support::TempDir dir;
    const std::string path = testing_support::CopyTable(sample, dir.path());
    const auto before = ReadAllValues(path);
    testing_support::FaultInjectionFileSystem fs;
    std::unique_ptr<paradox::TableImpl> t;
    ASSERT_TRUE(OpenWritable(&fs, path, &t).ok());
    fs.set_budget(budget);
    paradox::Status first = t->DeleteRecord(0);
    if (first.ok()) break;
    fs.PowerOn();
    const std::string journal = path + "-journal";
    if (!fs.Exists(journal)) continue;  // nothing was left to undo
    ++tried;
    const std::string kept = ReadFileBytes(journal);
    for (paradox::Status s : {t->DeleteRecord(1), t->AppendRecord({}), t->UpdateRecord(1, {{3, std::string(t->fields()[3].width, 'x')}})}) {
      EXPECT_FALSE(s.ok());
      EXPECT_NE(s.message().find(first.message()), std::string::npos) << s.message();
    }
    EXPECT_EQ(ReadFileBytes(journal), kept);
    t.reset();
    std::unique_ptr<paradox::Table> reopened;
    paradox::OpenOptions o;
    o.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, o, &reopened).ok());
    EXPECT_TRUE(reopened->DeleteRecord(1).ok());
    reopened.reset();
    auto expected = before;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(ReadAllValues(path), expected);
    EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
  }
  EXPECT_GT(tried, 3);
}

}  // namespace
