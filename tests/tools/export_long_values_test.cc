// Values of tens of megabytes leave an export exactly, and the export holds
// each about once: CSV writes base64 and text out in pieces, SQLite writes
// a BLOB that ends its row in pieces, neither makes copies of a whole value.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "export/base64.h"
#include "export/csv_text.h"
#include "paradox/codepage.h"
#include "tests/support/samples.h"
#include "tests/support/sanitizers.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::TempDir;

// Past a piece of every kind (base64, text, SQLite BLOB writes) several
// times over, and not a whole number of base64 groups.
constexpr size_t kLong = (size_t{32} << 20) + 1;
// A run of pdxtool holding such a value once, with its own few megabytes;
// holding it twice goes past this.
constexpr long kPeakLimitKib = static_cast<long>((kLong + kLong / 2 + (size_t{16} << 20)) / 1024);

// Every byte value, in no short period.
std::string LongBytes() {
  std::string bytes(kLong, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + (i >> 11));
  return bytes;
}

// Text in code page 1252 with what CSV quotes and letters UTF-8 makes
// longer, lying across the pieces' edges.
std::string LongMemo() {
  std::string text;
  while (text.size() < kLong) text += "line, \"quoted\" \xE9t\xE9\r\n";
  text.resize(kLong);
  return text;
}

void MustRun(const std::vector<std::string>& args) {
  const ToolRun run = RunPdxtool(args);
  ASSERT_EQ(run.exit_code, 0) << args[0] << ": " << run.err;
}

// A table of one record: Id 1, `value` (the file) in field `field` of
// `fields`, and "end" in field Tail when the table has one.
void MakeTable(const std::string& path, const std::string& fields, const std::string& field, const std::string& value) {
  MustRun({"create", path, fields});
  MustRun(fields.find("Tail") != std::string::npos ? std::vector<std::string>{"append", path, "Id=1", "Tail=end"}
                                                 : std::vector<std::string>{"append", path, "Id=1"});
  MustRun({"set-blob", path, "1", field, value});
}

std::string SqliteValue(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return value;
}

TEST(PdxtoolExport, LongValuesLeaveWholeAndAreHeldOnce) {
  TempDir dir;
  const std::string bin_table = dir.File("BIN.DB"), memo_table = dir.File("MEMO.DB");
  // The values are made again to compare: a run's peak counts what this
  // process holds when it starts the run.
  testing_support::WriteFileBytes(dir.File("bin"), LongBytes());
  testing_support::WriteFileBytes(dir.File("memo"), LongMemo());
  MakeTable(bin_table, "Id:I;Bin:B10", "Bin", dir.File("bin"));
  MakeTable(memo_table, "Id:I;Notes:M20;Tail:A10", "Notes", dir.File("memo"));

  struct Case {
    std::string table, out;
  };
  const Case kCases[] = {{bin_table, dir.File("bin.csv")}, {bin_table, dir.File("bin.sqlite")},
                         {memo_table, dir.File("memo.csv")}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.out);
    const ToolRun run = RunPdxtool({"export", c.table, c.out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    if (!testing_support::kSanitized) {
      EXPECT_LT(run.peak_kib, kPeakLimitKib);
    }
  }

  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("bin.csv")),
            "Id,Bin\r\n1," + tableexport::Base64Encode(LongBytes()) + "\r\n");
  EXPECT_EQ(SqliteValue(dir.File("bin.sqlite"), "SELECT Bin FROM BIN"), LongBytes());
  std::string memo_field;
  tableexport::AppendCsvField(&memo_field, paradox::CodePage::Find(1252)->ToUtf8(LongMemo()));
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("memo.csv")), "Id,Notes,Tail\r\n1," + memo_field + ",end\r\n");
}

// export-blobs writes each value a piece at a time: its peak stays far
// below one value above that of a run that reads no value (a forked run's
// peak starts from this process's own size).
TEST(PdxtoolExportBlobs, LongValuesLeaveWholeInPieces) {
  TempDir dir;
  const std::string bin_table = dir.File("BIN.DB"), memo_table = dir.File("MEMO.DB");
  testing_support::WriteFileBytes(dir.File("bin"), LongBytes());
  testing_support::WriteFileBytes(dir.File("memo"), LongMemo());
  MakeTable(bin_table, "Id:I;Bin:B10", "Bin", dir.File("bin"));
  MakeTable(memo_table, "Id:I;Notes:M20;Tail:A10", "Notes", dir.File("memo"));
  for (const auto& [table, field] : {std::pair{bin_table, "Bin"}, std::pair{memo_table, "Notes"}}) {
    SCOPED_TRACE(field);
    const ToolRun base = RunPdxtool({"info", table});
    const ToolRun run = RunPdxtool({"export-blobs", table, field, dir.File(field)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    if (!testing_support::kSanitized) {
      EXPECT_LT(run.peak_kib, base.peak_kib + (long{16} << 10));
    }
  }
  // The one file each folder holds.
  auto only_file = [](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    return names.size() == 1 ? testing_support::ReadFileBytes(names[0]) : std::string("files: ") + std::to_string(names.size());
  };
  EXPECT_TRUE(only_file(dir.File("Bin")) == LongBytes());
  EXPECT_TRUE(only_file(dir.File("Notes")) == paradox::CodePage::Find(1252)->ToUtf8(LongMemo()));
}

}  // namespace
