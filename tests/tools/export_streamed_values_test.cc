// Values longer than a piece leave an export a piece at a time, and come
// out exactly as their whole-value forms: base64 carrying 1 or 2 bytes
// across pieces, memo text quoted or not (the quote may lie in the last
// piece only), a formatted memo's text ending at its NUL, a picture
// without its graphic header; in SQLite BLOBs at the end of a row or
// before other values, memos as TEXT. The export's peak memory does not
// grow with the value, and a damaged long value is written empty.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/base64.h"
#include "export/csv_text.h"
#include "paradox/codepage.h"
#include "paradox/formatted_memo.h"
#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "paradox/value_source.h"
#include "tests/support/samples.h"
#include "tests/support/sanitizers.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::TempDir;

constexpr size_t kMiB = size_t{1} << 20;

// The table's fields, and the export's columns (a formatted memo has two).
enum Field { kBin, kNotes, kFmt, kPic, kTail };
const char* const kColumns[] = {"Bin", "Notes", "Fmt", "Fmt_raw", "Pic", "Tail"};

// Bytes of no short period, every byte value among them.
std::string Bytes(size_t size, uint32_t seed) {
  std::string v(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : v) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return v;
}

// Code page 1252 text of `size` bytes from `unit` repeated, ending in `end`.
std::string Text(size_t size, const std::string& unit, const std::string& end = "") {
  std::string v;
  while (v.size() < size - end.size()) v += unit;
  v.resize(size - end.size());
  return v + end;
}

// A formatted memo: its header (the text's length with its NUL at byte
// 4), the text from byte 44, then formatting runs.
std::string FormattedMemo(const std::string& text, size_t stored_length) {
  std::string v(44, '\0');
  v[0] = 7;
  for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<char>(stored_length >> (8 * i));
  return v + text + Bytes(3000, 9);
}

struct Case {
  const char* name;
  Field field;
  std::string value;
  bool tail;  // "end" in Tail: the long value does not end the SQLite row
};

std::vector<Case> Cases() {
  const std::string fmt_text = Text(3 * kMiB, "plain text \xE9t\xE9 ");
  std::string fmt_with_nul = fmt_text;
  fmt_with_nul[2 * kMiB + 5] = '\0';  // the text ends here, past the first pieces
  fmt_with_nul[2 * kMiB + 9] = ',';   // and this comma, after it, does not count
  return {
      {"BlobCarriesOneByte", kBin, Bytes(3 * kMiB + 1, 1), false},
      {"BlobCarriesTwoBytesBeforeOtherValues", kBin, Bytes(3 * kMiB + 2, 2), true},
      {"MemoUnquoted", kNotes, Text(3 * kMiB + 1, "plain \xE9t\xE9 text "), false},
      {"MemoQuotedByItsLastByte", kNotes, Text(3 * kMiB + 2, "plain \xE9t\xE9 text ", "\""), true},
      {"MemoWithLineBreaks", kNotes, Text(3 * kMiB + 1, "a \"line\", \r\n"), false},
      {"FormattedMemoTextToItsNul", kFmt, FormattedMemo(fmt_with_nul, fmt_with_nul.size() + 1), true},
      {"FormattedMemoNotUnderstood", kFmt, FormattedMemo(fmt_text, 0), false},
      {"PictureWithHeader", kPic,
       paradox::WithGraphicHeader(Bytes(3 * kMiB + 2, 3), paradox::kGraphicTypeBitmap), false},
      {"PictureWithoutHeader", kPic, Bytes(3 * kMiB + 1, 4), true},
  };
}

// One record per case, the case's value in its field, the others NULL.
std::string MakeTable(const std::string& dir, const std::vector<Case>& cases) {
  const std::string path = dir + "/LONG.DB";
  paradox::TableSpec spec;
  spec.fields = {{"Bin", paradox::FieldType::kBinary, 10},
                 {"Notes", paradox::FieldType::kMemo, 20},
                 {"Fmt", paradox::FieldType::kFmtMemo, 20},
                 {"Pic", paradox::FieldType::kGraphic, 10},
                 {"Tail", paradox::FieldType::kAlpha, 10}};
  paradox::Status s = paradox::CreateTable(path, spec);
  std::unique_ptr<paradox::Table> table;
  paradox::OpenOptions options;
  options.writable = true;
  if (s.ok()) s = paradox::Table::Open(path, options, &table);
  if (!s.ok()) {
    ADD_FAILURE() << s.message();
    return "";
  }
  for (const Case& c : cases) {
    std::vector<paradox::FieldUpdate> record = {{c.field, c.value, nullptr}};
    if (c.tail) record.push_back({kTail, std::string("end") + std::string(7, '\0'), nullptr});
    s = table->AppendRecord(record);
    EXPECT_TRUE(s.ok()) << c.name << ": " << s.message();
  }
  return path;
}

// The columns' values of a case, as the whole-value forms give them:
// text (UTF-8) or bytes, and whether each is NULL.
struct Expected {
  std::string values[6];
  bool text[6] = {false, true, true, false, false, true};
  bool null[6] = {true, true, true, true, true, true};
};

Expected ExpectedOf(const Case& c, bool picture) {
  const paradox::CodePage& page = *paradox::CodePage::Find(1252);
  Expected e;
  auto set = [&](int column, std::string v) {
    e.values[column] = std::move(v);
    e.null[column] = false;
  };
  switch (c.field) {
    case kBin: set(0, c.value); break;
    case kNotes: set(1, page.ToUtf8(c.value)); break;
    case kFmt: {
      std::string plain;
      if (paradox::FormattedMemoPlainText(c.value, &plain)) set(2, page.ToUtf8(plain));
      set(3, c.value);
      break;
    }
    case kPic:
      set(4, picture ? std::string(paradox::WithoutGraphicHeader(c.value, paradox::kGraphicTypeBitmap)) : c.value);
      break;
    case kTail: break;
  }
  if (c.tail) set(5, "end");
  return e;
}

std::string CsvRow(const Expected& e) {
  std::string row;
  for (int c = 0; c < 6; ++c) {
    if (c > 0) row += ",";
    if (e.null[c]) continue;
    if (e.text[c])
      tableexport::AppendCsvField(&row, e.values[c]);
    else
      row += tableexport::Base64Encode(e.values[c]);
  }
  return row + "\r\n";
}

void MustExport(const std::vector<std::string>& args) {
  const ToolRun run = RunPdxtool(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

TEST(PdxtoolExportStreamed, LongValuesComeOutAsTheirWholeForms) {
  TempDir dir;
  const std::vector<Case> cases = Cases();
  const std::string table = MakeTable(dir.path(), cases);

  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "--picture" : "as stored");
    const std::string csv = dir.File(picture ? "picture.csv" : "stored.csv");
    const std::string db = dir.File(picture ? "picture.sqlite" : "stored.sqlite");
    std::vector<std::string> flags = picture ? std::vector<std::string>{"--picture"} : std::vector<std::string>{};
    std::vector<std::string> args = {"export", table, csv};
    args.insert(args.end(), flags.begin(), flags.end());
    MustExport(args);
    args[2] = db;
    MustExport(args);

    // CSV: the rows one by one, so that a failure names its case.
    const std::string written = testing_support::ReadFileBytes(csv);
    std::string header;
    for (int c = 0; c < 6; ++c) header += std::string(c > 0 ? "," : "") + kColumns[c];
    header += "\r\n";
    ASSERT_EQ(written.substr(0, header.size()), header);
    size_t at = header.size();
    for (const Case& c : cases) {
      const std::string row = CsvRow(ExpectedOf(c, picture));
      EXPECT_TRUE(written.compare(at, row.size(), row) == 0) << c.name;
      at += row.size();
    }
    EXPECT_EQ(at, written.size());

    // SQLite: every column's type and bytes.
    sqlite3* sql = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &sql, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql, "SELECT * FROM LONG ORDER BY rowid", -1, &st, nullptr), SQLITE_OK);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
      const Expected e = ExpectedOf(c, picture);
      for (int col = 0; col < 6; ++col) {
        SCOPED_TRACE(kColumns[col]);
        const int type = sqlite3_column_type(st, col);
        EXPECT_EQ(type, e.null[col] ? SQLITE_NULL : e.text[col] ? SQLITE_TEXT : SQLITE_BLOB);
        if (type == SQLITE_NULL) continue;
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        EXPECT_TRUE(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col))) == e.values[col]);
      }
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(sql);
  }
}

// A run's peak counts what this process holds when it forks: the values
// are let go before the runs.
TEST(PdxtoolExportStreamed, PeakMemoryDoesNotGrowWithTheValue) {
  if (testing_support::kSanitized) GTEST_SKIP() << "a sanitizer's own memory hides the figure";
  TempDir dir;
  // SQLite makes TEXT only from all of it at once: memos go to CSV alone.
  std::filesystem::create_directory(dir.File("csv"));
  std::filesystem::create_directory(dir.File("sqlite"));
  std::string csv_table, sqlite_table;
  {
    const size_t kLong = 48 * kMiB + 1;
    const Case memo = {"Memo", kNotes, Text(kLong, "a \"line\", \r\n"), false};
    const Case blob = {"Blob", kBin, Bytes(kLong, 5), false};
    const Case picture = {"Picture", kPic, paradox::WithGraphicHeader(Bytes(kLong, 6), paradox::kGraphicTypeBitmap),
                          false};
    csv_table = MakeTable(dir.File("csv"), {blob, memo, picture});
    sqlite_table = MakeTable(dir.File("sqlite"), {blob, picture});
  }
  const ToolRun base = RunPdxtool({"info", csv_table});
  ASSERT_EQ(base.exit_code, 0) << base.err;
  // Far below the value: a few pieces, buffers of a few megabytes.
  const long limit = base.peak_kib + long{16} * 1024;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", csv_table, dir.File("out.csv")},
        std::vector<std::string>{"export", csv_table, dir.File("picture.csv"), "--picture"},
        std::vector<std::string>{"export", sqlite_table, dir.File("out.sqlite")}}) {
    SCOPED_TRACE(args[2]);
    const ToolRun run = RunPdxtool(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_LT(run.peak_kib, limit);
  }
}

// A long value whose .MB block is damaged is found so before any of it is
// written: it is written empty and named, and the export says it failed.
TEST(PdxtoolExportStreamed, DamagedLongValueIsWrittenEmpty) {
  TempDir dir;
  const std::string table = MakeTable(dir.path(), {{"Blob", kBin, Bytes(2 * kMiB, 7), true}});
  std::string mb = testing_support::ReadFileBytes(dir.File("LONG.MB"));
  ASSERT_GT(mb.size(), 4096u);
  mb[4096] = 0x7F;  // the type of the value's first block
  testing_support::WriteFileBytes(dir.File("LONG.MB"), mb);
  for (const char* out : {"out.csv", "out.sqlite"}) {
    SCOPED_TRACE(out);
    const ToolRun run = RunPdxtool({"export", table, dir.File(out)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("record 1, field Bin"), std::string::npos) << run.err;
  }
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("out.csv")), "Bin,Notes,Fmt,Fmt_raw,Pic,Tail\r\n,,,,,end\r\n");
}

}  // namespace
