// A writable table keeps an account of the .MB space its records' values
// use: a store that frees space reads the records once in the session, and
// after that only its own record, yet still refuses to free space another
// value uses (cross-linked descriptors), through deletes and appends.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "paradox/coding.h"
#include "paradox/table_impl.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"
#include "tests/support/counting_fs.h"

namespace {

constexpr int kNotes = 2;
// The most a lone read of the .DB fills its read window with.
constexpr uint64_t kWindow = 128 * 1024;

std::vector<paradox::FieldUpdate> Row(int64_t id, std::string notes) {
  std::string n(4, '\0');
  paradox::PutRecordInt(n.data(), 4, id);
  return {{0, n}, {1, std::string(120, 'p')}, {kNotes, std::move(notes)}};
}

// Id, Pad (so that records take room), Notes (memo, leader 10), with the
// given Notes values.
std::string MakeTable(const testing_support::TempDir& dir, const std::vector<std::string>& notes) {
  const std::string path = dir.File("NOTES.DB");
  paradox::TableSpec spec;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                 {"Pad", paradox::FieldType::kAlpha, 120},
                 {"Notes", paradox::FieldType::kMemo, 20}};
  EXPECT_TRUE(paradox::CreateTable(path, spec).ok());
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  EXPECT_TRUE(paradox::Table::Open(path, o, &t).ok());
  std::vector<std::vector<paradox::FieldUpdate>> rows;
  for (size_t i = 0; i < notes.size(); ++i) rows.push_back(Row(static_cast<int64_t>(i + 1), notes[i]));
  EXPECT_TRUE(t->AppendRecords(rows).ok());
  return path;
}

TEST(MbSpaceUsers, StoresAfterTheFirstReadOnlyTheirOwnRecord) {
  testing_support::TempDir dir;
  // Every tenth value in the .MB, the others in their leaders.
  std::vector<std::string> notes;
  for (int i = 0; i < 4000; ++i)
    notes.push_back(i % 10 == 0 ? std::string(200, static_cast<char>('a' + i % 26)) : std::to_string(i));
  const std::string path = MakeTable(dir, notes);

  testing_support::CountingFileSystem fs(".db");  // the .DB alone
  std::unique_ptr<paradox::TableImpl> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::TableImpl::Open(&fs, path, o, &t).ok());
  // Several windows' worth: a read of every record shows past any window.
  const uint64_t table_bytes = t->record_count() * t->info().record_size;
  ASSERT_GT(table_bytes, 4 * kWindow);

  fs.bytes = 0;
  ASSERT_TRUE(t->UpdateRecord(100, {{kNotes, std::string(300, 'x')}}).ok());
  // Less what the read windows hold already.
  EXPECT_GE(fs.bytes, table_bytes - 2 * kWindow) << "the first store that frees space reads the records";

  struct Step {
    const char* name;
    uint64_t record;
  } steps[] = {{"AnotherRecord", 2000}, {"TheSameRecordAgain", 100}, {"AValueFromTheLeader", 7}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    fs.bytes = 0;
    ASSERT_TRUE(t->UpdateRecord(step.record, {{kNotes, std::string(500, 'y')}}).ok());
    // A window, and the record's bytes its journal saves and sums.
    EXPECT_LE(fs.bytes, kWindow + 2 * t->info().record_size);
  }

  // Deletes and appends keep the account: it is not read again.
  ASSERT_TRUE(t->DeleteRecord(50).ok());
  ASSERT_TRUE(t->AppendRecord(Row(5000, std::string(900, 'z'))).ok());
  fs.bytes = 0;
  ASSERT_TRUE(t->UpdateRecord(t->record_count() - 1, {{kNotes, std::string(400, 'w')}}).ok());
  ASSERT_TRUE(t->UpdateRecord(1000, {{kNotes, std::string(400, 'w')}}).ok());
  EXPECT_LE(fs.bytes, 2 * kWindow);

  // A reload starts the account afresh.
  ASSERT_TRUE(t->Reload().ok());
  fs.bytes = 0;
  ASSERT_TRUE(t->UpdateRecord(1000, {{kNotes, std::string(450, 'v')}}).ok());
  EXPECT_GE(fs.bytes, table_bytes - 2 * kWindow);
}

// Two cross-linked pairs, made by copying descriptors in the .DB: record 6's
// Notes is record 2's (a slot), record 7's is record 4's (a run). Changes in
// one session, each checked against what a read of every record says.
TEST(MbSpaceUsers, RefusesSharedSpaceThroughTheSessionsChanges) {
  testing_support::TempDir dir;
  std::vector<std::string> notes;
  for (int i = 0; i < 8; ++i) notes.push_back(std::string(i == 3 ? 9000 : 600, static_cast<char>('a' + i)));
  const std::string path = MakeTable(dir, notes);
  {
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(paradox::Table::Open(path, {}, &t).ok());
    const paradox::Field& f = t->fields()[kNotes];
    std::string db = testing_support::ReadFileBytes(path);
    for (auto [from, to] : {std::pair<uint64_t, uint64_t>{1, 5}, {3, 6}}) {
      std::string a, b;
      ASSERT_TRUE(t->ReadRecord(from, &a).ok());
      ASSERT_TRUE(t->ReadRecord(to, &b).ok());
      const size_t at = db.find(b);
      ASSERT_NE(at, std::string::npos);
      db.replace(at + f.offset, f.width, a.substr(f.offset, f.width));
    }
    t.reset();
    testing_support::WriteFileBytes(path, db);
  }

  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  enum Kind { kStore, kDelete, kAppend };
  struct Step {
    Kind kind;
    uint64_t record;
    const char* refused_for;  // the other value a refused store names, or null
  } steps[] = {
      {kStore, 2, nullptr},  // the account is read here
      {kAppend, 0, nullptr},
      {kStore, 1, "record 6 field Notes"},
      {kStore, 3, "record 7 field Notes"},
      {kDelete, 5, nullptr},  // record 2's copy goes: its slot is its own now
      {kStore, 1, nullptr},
      // Records 3.. move up; a deleted record's account must not take its
      // successor's value along.
      {kDelete, 2, nullptr},
      {kStore, 4, "record 3 field Notes"},
      {kStore, 2, "record 5 field Notes"},
      {kStore, 6, nullptr},  // the appended value
      {kStore, 1, nullptr},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    const auto before = testing_support::ReadFolder(dir.path());
    paradox::Status s;
    if (step.kind == kStore) {
      s = t->UpdateRecord(step.record, {{kNotes, std::string(700 + n, static_cast<char>('p' + n))}});
    } else if (step.kind == kDelete) {
      s = t->DeleteRecord(step.record);
    } else {
      s = t->AppendRecord(Row(100, std::string(800, 'q')));
    }
    if (step.refused_for == nullptr) {
      EXPECT_TRUE(s.ok()) << s.message();
      continue;
    }
    EXPECT_TRUE(s.IsCorruption()) << s.message();
    EXPECT_NE(s.message().find(step.refused_for), std::string::npos) << s.message();
    EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
  }
  t.reset();
  const auto values = testing_support::ReadAllValues(path);
  ASSERT_EQ(values.size(), 7u);
  EXPECT_EQ(values[2][kNotes], values[4][kNotes]);
  for (const auto& row : values) EXPECT_EQ(row[kNotes].find("<error"), std::string::npos) << row[kNotes];
  bool reported = false;
  for (const auto& p : testing_support::CheckProblems(path))
    reported = reported || p.find("shares its") != std::string::npos;
  EXPECT_TRUE(reported) << "the check misses the remaining cross-link";
}

}  // namespace
