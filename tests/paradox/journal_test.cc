// The journal left by an interrupted change, found when a table is opened:
// a file next to the table, so it must not decide what gets written where.
// Journals here are made by the tests' own encoder (tests/support).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <functional>

#include "paradox/coding.h"
#include "paradox/journal_format.h"
#include "paradox/table_impl.h"
#include "paradox/table_protect.h"
#include "tests/support/fault_injection_fs.h"
#include "tests/support/journal_bytes.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

std::string Journal(const std::vector<testing_support::JournalFile>& files) {
  return testing_support::JournalBytes(files);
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

// How the journal of a change was left behind: power lost just as it was
// to be removed (the change complete), or after its first write to the
// table.
enum class Cut { kBeforeRemoval, kDuringWrites };

class CutAtJournalRemoval : public testing_support::FaultInjectionFileSystem {
 public:
  paradox::Status Remove(const std::string& path) override {
    if (path.size() > 8 && path.compare(path.size() - 8, 8, "-journal") == 0) set_budget(changes());
    return FaultInjectionFileSystem::Remove(path);
  }
};

// Stores a new value in the .MB: one batch of .MB and .DB writes (the new
// value, the record pointing at it).
paradox::Status MemoChange(paradox::Table& t) { return t.UpdateRecord(1, {{1, std::string(1000, 'a')}}); }

void LeaveJournal(const Fixture& f, Cut cut) {
  CutAtJournalRemoval at_removal;
  testing_support::FaultInjectionFileSystem during_writes(4);  // creating, writing, marking the journal; one write
  testing_support::FaultInjectionFileSystem& fs =
      cut == Cut::kBeforeRemoval ? at_removal : during_writes;
  std::unique_ptr<paradox::TableImpl> t;
  ASSERT_TRUE(OpenWritable(&fs, f.path, &t).ok());
  EXPECT_FALSE(MemoChange(*t).ok());
  t.reset();
  ASSERT_TRUE(fs.cut());
  ASSERT_TRUE(fs.Exists(f.journal));
}

// Another program's work on the table, which knows nothing of the journal:
// records with values in the .MB.
void AppendRecords(const Fixture& f, int n) {
  ASSERT_EQ(rename(f.journal.c_str(), (f.journal + ".aside").c_str()), 0);
  {
    std::unique_ptr<paradox::TableImpl> t;
    ASSERT_TRUE(OpenWritable(paradox::FileSystem::Default(), f.path, &t).ok());
    std::vector<std::vector<paradox::FieldUpdate>> records(n, {{1, std::string(700, 'L')}});
    ASSERT_TRUE(t->AppendRecords(records).ok());
  }
  ASSERT_EQ(rename((f.journal + ".aside").c_str(), f.journal.c_str()), 0);
}

// The table's files before the change.
struct Originals {
  std::string db, mb;
};

struct StaleCase {
  const char* name;
  Cut cut;
  // What happened to the files since.
  std::function<void(const Fixture&, const Originals& original)> since;
  bool rolled_back;
};

std::ostream& operator<<(std::ostream& os, const StaleCase& c) { return os << c.name; }

const StaleCase kStaleCases[] = {
    {"CompleteThenRecordsAppended", Cut::kBeforeRemoval,
     [](const Fixture& f, const Originals&) { AppendRecords(f, 100); }, false},
    {"CutThenRecordsAppended", Cut::kDuringWrites,
     [](const Fixture& f, const Originals&) { AppendRecords(f, 100); }, false},
    {"CompleteThenMbGrown", Cut::kBeforeRemoval,
     [](const Fixture& f, const Originals&) { WriteFileBytes(f.mb, ReadFileBytes(f.mb) + std::string(4096, '\0')); },
     false},
    {"CompleteThenMbShrunk", Cut::kBeforeRemoval,
     [](const Fixture& f, const Originals&) {
       const std::string mb = ReadFileBytes(f.mb);
       WriteFileBytes(f.mb, mb.substr(0, mb.size() - 4096));
     },
     false},
    {"CompleteThenWrittenByteChanged", Cut::kBeforeRemoval,
     [](const Fixture& f, const Originals& original) {
       std::string mb = ReadFileBytes(f.mb);
       size_t i = 0;
       while (i < mb.size() && i < original.mb.size() && mb[i] == original.mb[i]) ++i;
       ASSERT_LT(i, mb.size());
       mb[i] ^= 0x5A;
       WriteFileBytes(f.mb, mb);
     },
     false},
    {"CompleteThenRestored", Cut::kBeforeRemoval,
     [](const Fixture& f, const Originals& original) {
       WriteFileBytes(f.path, original.db);
       WriteFileBytes(f.mb, original.mb);
     },
     true},
    {"CompleteAsLeft", Cut::kBeforeRemoval, [](const Fixture&, const Originals&) {}, true},
    {"CutAsLeft", Cut::kDuringWrites, [](const Fixture&, const Originals&) {}, true},
};

class StaleJournal : public testing::TestWithParam<StaleCase> {};

// A journal is rolled back only over the files as its change left them;
// over anything else it is refused like an invalid one: neither it nor the
// table is changed, the table refuses changes and the check names it.
TEST_P(StaleJournal, IsRolledBackOnlyOverWhatItsChangeLeft) {
  const StaleCase& c = GetParam();
  Fixture f;
  if (!f.Make()) GTEST_SKIP() << "sample not found";
  const Originals original{ReadFileBytes(f.path), ReadFileBytes(f.mb)};
  LeaveJournal(f, c.cut);
  c.since(f, original);
  const std::string journal = ReadFileBytes(f.journal);
  const std::string files = f.Files();
  const auto values = ReadAllValues(f.path);

  std::unique_ptr<paradox::TableImpl> t;
  paradox::Status s = OpenWritable(paradox::FileSystem::Default(), f.path, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  if (c.rolled_back) {
    t.reset();
    EXPECT_FALSE(paradox::FileSystem::Default()->Exists(f.journal));
    EXPECT_EQ(ReadAllValues(f.path), f.values);
    EXPECT_EQ(CheckProblems(f.path), std::vector<std::string>());
    return;
  }
  paradox::Status w = t->UpdateRecord(0, {{1, "changed"}});
  EXPECT_FALSE(w.ok());
  EXPECT_NE(w.message().find("memo.db-journal"), std::string::npos) << w.message();
  t.reset();
  EXPECT_TRUE(ReadFileBytes(f.journal) == journal);
  EXPECT_TRUE(f.Files() == files);
  EXPECT_EQ(ReadAllValues(f.path), values);
  const auto problems = CheckProblems(f.path);
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const std::string& p) {
    return p.find("memo.db-journal is not a valid journal") != std::string::npos;
  })) << testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Journals, StaleJournal, testing::ValuesIn(kStaleCases),
                         [](const testing::TestParamInfo<StaleCase>& i) { return i.param.name; });

// A rollback of a completed change's journal stopped at any point leaves
// files in neither state; the next open still finishes it.
// The check tells a journal whose change is already undone (its files back
// as they were) from one that still has a change to undo.
TEST(StaleJournal, CheckTellsAnUndoneChangeFromOneToUndo) {
  for (bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "files restored" : "files as the change left them");
    Fixture f;
    if (!f.Make()) GTEST_SKIP() << "sample not found";
    const Originals original{ReadFileBytes(f.path), ReadFileBytes(f.mb)};
    LeaveJournal(f, Cut::kBeforeRemoval);
    if (restored) {
      WriteFileBytes(f.path, original.db);
      WriteFileBytes(f.mb, original.mb);
    }
    EXPECT_EQ(CheckProblems(f.path),
              std::vector<std::string>{restored
                  ? "memo.db-journal: a change that was already undone left this journal; opening the table removes it"
                  : "memo.db-journal: an interrupted change left this journal; opening the table rolls the change back"});
  }
}

TEST(StaleJournal, StoppedRollbackIsFinished) {
  bool finished = false;
  for (int budget = 0; budget < 50 && !finished; ++budget) {
    SCOPED_TRACE("rollback stopped after " + std::to_string(budget) + " changes");
    Fixture f;
    if (!f.Make()) GTEST_SKIP() << "sample not found";
    const std::string files = f.Files();
    LeaveJournal(f, Cut::kBeforeRemoval);
    std::unique_ptr<paradox::TableImpl> t;
    {
      testing_support::FaultInjectionFileSystem fs(budget);
      finished = OpenWritable(&fs, f.path, &t).ok() && !fs.cut();
      t.reset();
    }
    paradox::Status s = OpenWritable(paradox::FileSystem::Default(), f.path, &t);
    ASSERT_TRUE(s.ok()) << s.message();
    t.reset();
    EXPECT_FALSE(paradox::FileSystem::Default()->Exists(f.journal));
    EXPECT_TRUE(f.Files() == files);
  }
  EXPECT_TRUE(finished);
}

// Reads as a program that may not write the table: only a reader's lock.
class ReadOnlyFileSystem : public testing_support::FaultInjectionFileSystem {
 public:
  bool CanWrite(const std::string&) override { return false; }
  paradox::Status Lock(const std::string& path, paradox::LockKind kind,
                       std::unique_ptr<paradox::FileLock>* lock) override {
    if (kind != paradox::LockKind::kShared) return paradox::Status::ReadOnly("read-only");
    return FaultInjectionFileSystem::Lock(path, kind, lock);
  }
};

std::string HeaderFacts(const paradox::TableInfo& info, const std::vector<paradox::Field>& fields) {
  std::string facts = "encrypted " + std::to_string(info.encrypted) + ", records " +
                      std::to_string(info.num_records) + ", record size " +
                      std::to_string(info.record_size) + ", fields";
  for (const paradox::Field& f : fields) facts += " " + f.name;
  return facts;
}

struct PasswordChange {
  const char* name;
  const char* sample;
  const char* password;
  const char* new_password;
};

// A protect or unprotect cut at any point: describing the table (pdxtool
// info) shows the header as it was, protected or not, or the new one once
// the replacement of the files stands, whether the program can settle the
// replacement (it does) or not (it reads the files as they are and changes
// nothing).
TEST(InterruptedPasswordChange, DescribeShowsTheOldHeaderOrTheNewOne) {
  const PasswordChange changes[] = {
      {"protect", "rparadox/extdata/biolife.db", "", "123"},
      {"unprotect", "paradoxdriver/encrypt/encryptedmemo.db", "123", ""},
  };
  for (const PasswordChange& c : changes) {
    SCOPED_TRACE(c.name);
    const std::string sample = testing_support::SamplePath(c.sample);
    if (sample.empty()) GTEST_SKIP() << "sample not found";
    paradox::TableInfo info;
    std::vector<paradox::Field> fields;
    ASSERT_TRUE(paradox::Table::Describe(sample, paradox::OpenOptions(), &info, &fields).ok());
    const std::string old_facts = HeaderFacts(info, fields);
    testing_support::TempDir done_dir;
    const std::string done = testing_support::CopyTable(sample, done_dir.path());
    ASSERT_TRUE(paradox::ChangeTablePassword(done, c.password, c.new_password).ok());
    const auto changed = testing_support::ReadFolder(done_dir.path());
    ASSERT_TRUE(paradox::Table::Describe(done, paradox::OpenOptions(), &info, &fields).ok());
    const std::string new_facts = HeaderFacts(info, fields);
    ASSERT_NE(new_facts, old_facts);
    bool completed = false;
    int manifests = 0;
    for (int budget = 0; budget < 100 && !completed; ++budget) {
      SCOPED_TRACE("cut after " + std::to_string(budget) + " changes");
      testing_support::TempDir dir;
      const std::string path = testing_support::CopyTable(sample, dir.path());
      const auto original = testing_support::ReadFolder(dir.path());
      {
        testing_support::FaultInjectionFileSystem fs(budget);
        paradox::Status s = paradox::ChangeTablePassword(&fs, path, c.password, c.new_password);
        completed = !fs.cut();
        if (completed) {
          EXPECT_TRUE(s.ok()) << s.message();
        }
      }
      if (completed) break;
      manifests += paradox::FileSystem::Default()->Exists(path + "-replace");
      const auto left = testing_support::ReadFolder(dir.path());
      {
        ReadOnlyFileSystem fs;
        std::unique_ptr<paradox::TableImpl> t;
        paradox::Status s = paradox::TableImpl::Describe(&fs, path, paradox::OpenOptions(), &t);
        ASSERT_TRUE(s.ok()) << s.message();
        const std::string facts = HeaderFacts(t->info(), t->fields());
        EXPECT_TRUE(facts == old_facts || facts == new_facts) << facts;
        EXPECT_EQ(fs.changes(), 0);
        EXPECT_TRUE(testing_support::ReadFolder(dir.path()) == left);
      }
      paradox::Status s = paradox::Table::Describe(path, paradox::OpenOptions(), &info, &fields);
      ASSERT_TRUE(s.ok()) << s.message();
      const auto settled = testing_support::ReadFolder(dir.path());
      if (HeaderFacts(info, fields) == old_facts) EXPECT_TRUE(settled == original);
      else EXPECT_TRUE(HeaderFacts(info, fields) == new_facts && settled == changed);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(manifests, 2);
  }
}

}  // namespace

namespace {

// The after-record's checksum of what a change wrote is fed in the pieces
// the writer and the reader happen to read: any split gives the same sum,
// and a change of any one byte (in a lane, across lanes, in the tail) or of
// the length changes it.
TEST(WrittenChecksum, IgnoresHowTheBytesAreSplitAndSeesEveryByte) {
  std::string bytes(1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + (i >> 5));
  for (const bool fnv : {false, true}) {
    SCOPED_TRACE(fnv ? "FNV-1a" : "wide");
    paradox::WrittenChecksum whole(fnv);
    whole.Update(bytes);
    for (const size_t split : {1, 7, 31, 32, 33, 64, 500, 999}) {
      paradox::WrittenChecksum parts(fnv);
      for (size_t at = 0; at < bytes.size(); at += split)
        parts.Update(std::string_view(bytes).substr(at, split));
      EXPECT_EQ(parts.value(), whole.value()) << split;
    }
    for (const size_t at : {0, 5, 8, 31, 32, 100, 991, 999}) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ 0x80);
      paradox::WrittenChecksum other(fnv);
      other.Update(changed);
      EXPECT_NE(other.value(), whole.value()) << at;
    }
    paradox::WrittenChecksum longer(fnv);
    longer.Update(bytes + '\0');
    EXPECT_NE(longer.value(), whole.value());
  }
}

}  // namespace
