// pdxtool repair: the report as lines and as JSON, what --dry-run leaves
// alone, and an exit status that says whether anything was lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "paradox/coding.h"
#include "paradox/header.h"
#include "tests/support/damaged_tables.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::BlockOffset;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// ITEMS.DB with block 3's next link zeroed (or the file cut inside block 7).
std::string DamagedItems(const testing_support::TempDir& dir, bool cut) {
  const std::string db = dir.File("ITEMS.DB");
  testing_support::MakeItemsTable(db);
  std::string bytes = ReadFileBytes(db);
  if (cut) bytes.resize(BlockOffset(bytes, 7) + 300);
  else paradox::PutU16LE(&bytes[BlockOffset(bytes, 3)], 0);
  WriteFileBytes(db, bytes);
  return db;
}

TEST(RepairCommand, ReportsLinesAndLeavesACleanTable) {
  testing_support::TempDir dir;
  const std::string db = DamagedItems(dir, false);
  ToolRun run = RunPdxtool({"repair", db});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("records salvaged from the chain: 12\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("records salvaged from 7 cut-off blocks: 28\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("index rebuilt: ITEMS.PX\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the damaged files are kept in "), std::string::npos) << run.out;
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
  // A second run finds nothing to do.
  run = RunPdxtool({"repair", db});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "no damage found; nothing was changed\n");
}

TEST(RepairCommand, DryRunJsonWritesNothing) {
  testing_support::TempDir dir;
  const std::string db = DamagedItems(dir, false);
  const auto before = testing_support::ReadFolder(dir.path());
  ToolRun run = RunPdxtool({"repair", db, "--dry-run", "--json"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.back(), '\n');
  for (const char* part : {"\"dry_run\":true", "\"changed\":false", "\"chain_records\":12",
                           "\"orphan_records\":28", "\"set_aside\":0", "\"lost_records\":0",
                           "\"indexes_rebuilt\":[\"ITEMS.PX\"]"})
    EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

// Records lost with a cut file: the repair goes through, and says so by
// its exit status.
TEST(RepairCommand, LostRecordsExitOne) {
  testing_support::TempDir dir;
  const std::string db = DamagedItems(dir, true);
  ToolRun run = RunPdxtool({"repair", db});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("lost: 3 records in block 7: cut short by the end of the file\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("lost: 12 records the header counts, in blocks past the end of the file\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
}

// A field list that cannot be read: the repair says what is missing and
// changes nothing, until --like names a table of the same structure.
TEST(RepairCommand, UnreadableFieldsNeedLike) {
  testing_support::TempDir dir;
  const std::string db = DamagedItems(dir, false);
  std::string bytes = ReadFileBytes(db);
  std::fill(bytes.begin() + 0x78, bytes.begin() + 0x78 + 6, '\0');
  WriteFileBytes(db, bytes);
  const auto before = testing_support::ReadFolder(dir.path());
  ToolRun run = RunPdxtool({"repair", db});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("--like"), std::string::npos) << run.err;
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);

  testing_support::TempDir other;
  const std::string sister = other.File("SISTER.DB");
  testing_support::MakeItemsTable(sister);
  run = RunPdxtool({"repair", db, "--like", sister, "--json"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\"fields_from_like\":true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"orphan_records\":40"), std::string::npos) << run.out;
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
}

TEST(RepairCommand, UsageErrorsExitTwo) {
  testing_support::TempDir dir;
  const std::string db = DamagedItems(dir, false);
  const auto before = testing_support::ReadFolder(dir.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"repair"}, {"repair", db, "--fast"}, {"repair", db, "--like"},
        {"repair", db, db}}) {
    EXPECT_EQ(RunPdxtool(args).exit_code, 2) << args.size();
  }
  EXPECT_EQ(testing_support::ReadFolder(dir.path()), before);
}

}  // namespace
