// pdxtool export: every sample into SQLite reads back as dump shows it,
// keys and indexes carried over, refusals, damaged values, CSV, and an
// export that is cancelled or killed leaves no table behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "export/base64.h"
#include "export/sqlite_export.h"
#include "export/temporary_file.h"
#include "paradox/formatted_memo.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/tools/dump_members.h"
#include "tests/tools/run_pdxtool.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using tableexport::Base64Encode;

// Every sample table; the protected ones open with the password 123.
const char* const kSamples[] = {
    "paradoxdriver/fields/graphic240.db", "paradoxdriver/fields/memo.db",
    "paradoxdriver/fields/fmemo.db",      "paradoxdriver/fields/ole.db",
    "paradoxdriver/fields/bytes.db",      "paradoxdriver/db/CUSTOMER.DB",
    "paradoxdriver/db/HERCULES.DB",       "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB",
    "paradoxdriver/encrypt/encrypted35.db", "paradoxdriver/encrypt/encryptedmemo.db",
    "rparadox/extdata/TypSammlung.DB",    "rparadox/extdata/biolife.db",
    "rparadox/extdata/empty.db",          "paradox-reader/data/testtab.DB",
    "openlp/easyworshipsongs/Songs.DB",
};

// One SQLite value as read back.
struct SqlValue {
  int type = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // TEXT or BLOB
};

class Db {
 public:
  explicit Db(const std::string& path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
  }
  ~Db() { sqlite3_close(db_); }
  // Every row of `sql`.
  std::vector<std::vector<SqlValue>> Rows(const std::string& sql) {
    std::vector<std::vector<SqlValue>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<SqlValue> row(sqlite3_column_count(st));
      for (int c = 0; c < static_cast<int>(row.size()); ++c) {
        SqlValue& v = row[c];
        v.type = sqlite3_column_type(st, c);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(st, c);
        if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(st, c);
        if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
          const void* p = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c))
                                                : sqlite3_column_blob(st, c);
          v.bytes.assign(static_cast<const char*>(p) == nullptr ? "" : static_cast<const char*>(p),
                         sqlite3_column_bytes(st, c));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::vector<std::string> Names(const std::string& type) {
    std::vector<std::string> names;
    for (const auto& row : Rows("SELECT name FROM sqlite_master WHERE type = '" + type + "' ORDER BY name"))
      names.push_back(row[0].bytes);
    return names;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The text of a JSON string as pdxtool writes it.
std::string JsonText(const std::string& json) {
  EXPECT_TRUE(json.size() >= 2 && json.front() == '"' && json.back() == '"') << json;
  std::string out;
  for (size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] != '\\') {
      out += json[i];
      continue;
    }
    const char c = json[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': out += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16)); i += 4; break;
      default: out += c;
    }
  }
  return out;
}

// The base64 member of a dumped BLOB, {"length": N, "base64": "..."}.
std::string DumpedBase64(const std::string& json) {
  const size_t at = json.find("\"base64\": ");
  EXPECT_NE(at, std::string::npos) << json;
  return at == std::string::npos ? "" : JsonText(json.substr(at + 10, json.size() - at - 11));
}

std::unique_ptr<paradox::Table> OpenTable(const std::string& path) {
  paradox::OpenOptions o;
  o.password = "123";
  std::unique_ptr<paradox::Table> t;
  EXPECT_TRUE(paradox::Table::Open(path, o, &t).ok()) << path;
  return t;
}

// Checks one exported value against its dump form.
void ExpectSameValue(const paradox::Table& t, const paradox::Field& f, const std::string& dumped,
                     const SqlValue& v, const SqlValue* raw) {
  using paradox::FieldType;
  if (dumped == "null") {
    EXPECT_EQ(v.type, SQLITE_NULL);
    if (raw != nullptr) {
      EXPECT_EQ(raw->type, SQLITE_NULL);
    }
    return;
  }
  switch (f.type) {
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc:
      ASSERT_EQ(v.type, SQLITE_INTEGER);
      EXPECT_EQ(std::to_string(v.integer), dumped);
      break;
    case FieldType::kLogical:
      ASSERT_EQ(v.type, SQLITE_INTEGER);
      EXPECT_EQ(v.integer, dumped == "true" ? 1 : 0);
      break;
    case FieldType::kNumber: case FieldType::kCurrency:
      ASSERT_EQ(v.type, SQLITE_FLOAT);
      EXPECT_EQ(v.real, std::strtod(dumped.c_str(), nullptr));
      break;
    case FieldType::kBytes:
      ASSERT_EQ(v.type, SQLITE_BLOB);
      EXPECT_EQ(Base64Encode(v.bytes), JsonText(dumped));
      break;
    case FieldType::kMemo: {
      ASSERT_EQ(v.type, SQLITE_TEXT);
      std::string stored;
      ASSERT_TRUE(t.code_page().FromUtf8(v.bytes, &stored).ok());
      EXPECT_EQ(Base64Encode(stored), DumpedBase64(dumped));
      break;
    }
    case FieldType::kFmtMemo: {
      ASSERT_NE(raw, nullptr);
      ASSERT_EQ(raw->type, SQLITE_BLOB);
      EXPECT_EQ(Base64Encode(raw->bytes), DumpedBase64(dumped));
      std::string plain;
      ASSERT_TRUE(paradox::FormattedMemoPlainText(raw->bytes, &plain));
      ASSERT_EQ(v.type, SQLITE_TEXT);
      EXPECT_EQ(v.bytes, t.code_page().ToUtf8(plain));
      break;
    }
    case FieldType::kBinary: case FieldType::kOle: case FieldType::kGraphic:
      ASSERT_EQ(v.type, SQLITE_BLOB);
      EXPECT_EQ(Base64Encode(v.bytes), DumpedBase64(dumped));
      break;
    default:  // Alpha, dates, times, BCD
      ASSERT_EQ(v.type, SQLITE_TEXT);
      EXPECT_EQ(v.bytes, JsonText(dumped));
  }
}

TEST(PdxtoolExport, EverySampleReadsBackAsDumpShowsIt) {
  TempDir dir;
  testing_support::WriteFileBytes(dir.File("password"), "123\n");
  const std::string out = dir.File("all.sqlite");
  size_t keyed = 0;
  for (const char* sample : kSamples) {
    SCOPED_TRACE(sample);
    const std::string path = testing_support::SamplePath(sample);
    if (path.empty()) GTEST_SKIP() << "sample not found: " << sample;
    auto t = OpenTable(path);
    ASSERT_NE(t, nullptr);
    const std::string name = fs::path(path).stem().string();
    ToolRun run = RunPdxtool({"--password-file", dir.File("password"), "export", path, out});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ToolRun dump = RunPdxtool({"--password-file", dir.File("password"), "dump", path, "--blobs"});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    const std::vector<std::string> lines = Lines(dump.out);

    Db db(out);
    const auto rows = db.Rows("SELECT * FROM \"" + name + "\" ORDER BY rowid");
    ASSERT_EQ(rows.size(), lines.size());
    const auto& fields = t->fields();
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("record " + std::to_string(r + 1));
      auto dumped = Members(lines[r]);
      size_t c = 0;
      for (const paradox::Field& f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_LT(c, rows[r].size());
        const bool two = f.type == paradox::FieldType::kFmtMemo;
        ExpectSameValue(*t, f, dumped[f.name], rows[r][c], two ? &rows[r][c + 1] : nullptr);
        c += two ? 2 : 1;
      }
      EXPECT_EQ(c, rows[r].size());
    }

    // The key fields, in order, are the primary key; nothing else is.
    const uint16_t key_fields = t->info().keyed ? t->info().key_fields : 0;
    keyed += key_fields > 0;
    for (const auto& column : db.Rows("PRAGMA table_info(\"" + name + "\")")) {
      const int64_t pk = column[5].integer;  // 1-based place in the key, 0 = none
      const int index = t->FieldIndex(column[1].bytes);
      EXPECT_EQ(pk, index >= 0 && index < key_fields ? index + 1 : 0) << column[1].bytes;
    }
  }
  EXPECT_EQ(keyed, 11u);  // as the samples' README lists them
  // Secondary indexes become indexes on the same fields.
  Db db(out);
  const auto city = db.Rows("PRAGMA index_info(\"CUSTOMER_City\")");
  ASSERT_EQ(city.size(), 1u);
  EXPECT_EQ(city[0][2].bytes, "City");
  EXPECT_EQ(db.Rows("PRAGMA index_info(\"testtab_TIMEINDEX\")").size(), 1u);
  EXPECT_EQ(db.Rows("PRAGMA integrity_check")[0][0].bytes, "ok");
}

TEST(PdxtoolExport, AnExistingTableIsReplacedOnlyWhenAsked) {
  REQUIRE_SAMPLE(path, "paradox-reader/data/testtab.DB");
  REQUIRE_SAMPLE(other, "paradoxdriver/fields/memo.db");
  TempDir dir;
  const std::string out = dir.File("out.sqlite");
  // A name that needs quoting, given in another letter case the second time.
  ASSERT_EQ(RunPdxtool({"export", other, out, "--table", "odd \"name\"; DROP"}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"export", path, out}).exit_code, 0);
  const std::string before = testing_support::ReadFileBytes(out);
  ToolRun run = RunPdxtool({"export", other, out, "--table", "ODD \"NAME\"; drop"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "pdxtool: out.sqlite already has a table named ODD \"NAME\"; drop (--replace replaces it)\n");
  EXPECT_EQ(testing_support::ReadFileBytes(out), before);

  run = RunPdxtool({"export", path, out, "--table", "odd \"name\"; DROP", "--replace"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Db db(out);
  EXPECT_EQ(db.Names("table"), (std::vector<std::string>{"odd \"name\"; DROP", "testtab"}));
  EXPECT_EQ(db.Rows("SELECT ALPHA FROM \"odd \"\"name\"\"; DROP\"").size(), 5u);
  // Each copy of testtab has its own index.
  EXPECT_EQ(db.Names("index").size(), 4u);  // two primary keys, two secondary indexes

  // A file that is not a database stays as it was.
  testing_support::WriteFileBytes(dir.File("text.sqlite"), "not a database\n");
  run = RunPdxtool({"export", path, dir.File("text.sqlite")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("not a database"), std::string::npos) << run.err;
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("text.sqlite")), "not a database\n");
}

TEST(PdxtoolExport, UnreadableValuesAreNamedAndWrittenEmpty) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/db/CUSTOMER.DB");
  TempDir dir;
  const std::string path = testing_support::CopyTable(sample, dir.path());
  // Cut the .MB after its first blocks: the longer memos lose their data.
  const std::string mb = dir.File("CUSTOMER.MB");
  testing_support::WriteFileBytes(mb, testing_support::ReadFileBytes(mb).substr(0, 4096));
  const std::string out = dir.File("out.sqlite");
  ToolRun run = RunPdxtool({"export", path, out});
  EXPECT_EQ(run.exit_code, 1);
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_GE(err.size(), 2u) << run.err;
  for (size_t i = 0; i + 1 < err.size(); ++i)
    EXPECT_EQ(err[i].rfind("pdxtool: record ", 0), 0u) << err[i];
  EXPECT_EQ(err.back(), "pdxtool: " + std::to_string(err.size() - 1) +
                            " values could not be read and were written empty");
  Db db(out);
  const auto rows = db.Rows("SELECT CustNo, Comments FROM CUSTOMER ORDER BY rowid");
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0][1].type, SQLITE_TEXT);  // kept in the record, no .MB needed
  int empty = 0;
  for (const auto& row : rows) empty += row[1].type == SQLITE_NULL;
  EXPECT_EQ(empty, 15 + static_cast<int>(err.size()) - 1);
}

TEST(PdxtoolExport, PicturesWithoutTheirGraphicHeader) {
  REQUIRE_SAMPLE(path, "paradoxdriver/fields/graphic240.db");
  TempDir dir;
  ASSERT_EQ(RunPdxtool({"export", path, dir.File("a.sqlite")}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"export", path, dir.File("b.sqlite"), "--picture"}).exit_code, 0);
  const std::string whole = Db(dir.File("a.sqlite")).Rows("SELECT Graph FROM graphic240")[0][0].bytes;
  const std::string picture = Db(dir.File("b.sqlite")).Rows("SELECT Graph FROM graphic240")[0][0].bytes;
  ASSERT_EQ(whole.size(), 20086u);
  EXPECT_EQ(picture, whole.substr(8));
  EXPECT_EQ(picture.substr(0, 2), "BM");
}

TEST(PdxtoolExport, CsvQuotesWhatItMustAndEncodesBlobs) {
  REQUIRE_SAMPLE(path, "paradox-reader/data/testtab.DB");
  TempDir dir;
  const std::string out = dir.File("t.csv");
  ToolRun run = RunPdxtool({"export", path, out});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<std::string> rows = Lines(testing_support::ReadFileBytes(out));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], "ID,ALPHA,NUMBER,MONEY,SHORT,LONG,BCD,DATE,TIME,TIMESTAMP,LOGICAL,BINARY,BYTES,MEMO\r");
  EXPECT_EQ(rows[1], "1,AAA,111.11,111.11,111,111,111.11,2011-11-11,11:11:11,2011-11-11T11:11:11,true,"
                     "MTIzAAA=,MQ==,111\r");
  EXPECT_EQ(rows[4], "4,DDD,,,,,,,,,,MTIzAAA=,,\r");
  EXPECT_EQ(RunPdxtool({"export", path, out, "--replace"}).exit_code, 2);

  // Commas, quotes and line ends in HTML memos; python's csv module reads
  // back every field as the SQLite export holds it.
  REQUIRE_SAMPLE(hercules, "paradoxdriver/db/HERCULES.DB");
  ASSERT_EQ(RunPdxtool({"export", hercules, dir.File("h.csv")}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"export", hercules, dir.File("h.sqlite")}).exit_code, 0);
  const std::string script =
      "import csv, sqlite3, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
      "db = [tuple('' if v is None else v for v in r) for r in\n"
      "      sqlite3.connect(sys.argv[2]).execute('SELECT * FROM HERCULES ORDER BY rowid')]\n"
      "sys.exit(0 if rows[0] == ['TEMPLATE', 'HTML'] and [tuple(r) for r in rows[1:]] == db else 1)\n";
  testing_support::WriteFileBytes(dir.File("check.py"), script);
  EXPECT_EQ(std::system(("python3 '" + dir.File("check.py") + "' '" + dir.File("h.csv") + "' '" +
                         dir.File("h.sqlite") + "'").c_str()),
            0);
  // Nothing but the files asked for is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

// --no-blobs leaves out every column whose values live in the .MB (memos
// and formatted memos too) and Bytes columns, so a table whose .MB is
// missing exports without an error.
TEST(PdxtoolExport, NoBlobsLeavesOutEveryBlobColumn) {
  struct Case {
    const char* sample;
    const char* header;
  };
  const Case kCases[] = {
      {"paradox-reader/data/testtab.DB", "ID,ALPHA,NUMBER,MONEY,SHORT,LONG,BCD,DATE,TIME,TIMESTAMP,LOGICAL\r"},
      {"paradoxdriver/fields/fmemo.db", "Id\r"},
      {"paradoxdriver/fields/memo.db", "Id\r"},
      {"paradoxdriver/fields/graphic240.db", "Id\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sample);
    REQUIRE_SAMPLE(sample, c.sample);
    TempDir dir;
    const std::string out = dir.File("t.csv");
    ToolRun run = RunPdxtool({"export", sample, out, "--no-blobs"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Lines(testing_support::ReadFileBytes(out))[0], c.header);
  }
  // Without its .MB.
  REQUIRE_SAMPLE(testtab, "paradox-reader/data/testtab.DB");
  TempDir dir;
  for (const char* file : {"testtab.DB", "testtab.PX"})
    fs::copy_file(fs::path(testtab).parent_path() / file, dir.File(file));
  ToolRun run = RunPdxtool({"export", dir.File("testtab.DB"), dir.File("t.csv"), "--no-blobs"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(testing_support::ReadFileBytes(dir.File("t.csv"))).size(), 6u);
}

TEST(PdxtoolExport, ProtectedTablesNeedTheirPassword) {
  REQUIRE_SAMPLE(path, "paradoxdriver/encrypt/encryptedmemo.db");
  TempDir dir;
  ToolRun run = RunPdxtool({"export", path, dir.File("out.sqlite")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "pdxtool: Table encryptedmemo is protected by a password\n");
  EXPECT_FALSE(fs::exists(dir.File("out.sqlite")));
}

// Rows go into SQLite many to a statement; a row that fails still names
// its own record, and nothing of the export is kept.
TEST(PdxtoolExport, ARowThatFailsNamesItsRecord) {
  TempDir dir;
  testing_support::SyntheticTable spec;
  spec.fields = {{"Id", 0x04, 4}, {"Name", 0x01, 10}};
  spec.file_type = 0;  // keyed on Id
  spec.key_fields = 1;
  spec.record_count = 200;
  // Record 151 repeats record 7's key.
  spec.fill = [](uint64_t i, char* record) {
    testing_support::PutRecordInteger(record, 4, i == 150 ? 7 : static_cast<int64_t>(i + 1));
    record[4] = 'x';
  };
  const std::string path = dir.File("KEYED.DB");
  testing_support::WriteFileBytes(path, spec.Build());
  ToolRun run = RunPdxtool({"export", path, dir.File("out.sqlite")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "pdxtool: record 151: out.sqlite: UNIQUE constraint failed: KEYED.Id\n");
  EXPECT_FALSE(fs::exists(dir.File("out.sqlite")));
}

// A table of `n` records: Id (Long) and a 200-byte Alpha.
std::string WriteLongTable(const std::string& dir, uint64_t n) {
  testing_support::SyntheticTable spec;
  spec.fields = {{"Id", 0x04, 4}, {"Text", 0x01, 200}};
  spec.record_count = n;
  spec.fill = [](uint64_t i, char* record) {
    testing_support::PutRecordInteger(record, 4, static_cast<int64_t>(i + 1));
    std::string text = "record " + std::to_string(i) + " ";
    while (text.size() < 199) text += "xyz";
    std::copy(text.begin(), text.begin() + 199, record + 4);
  };
  const std::string path = dir + "/LONG.DB";
  testing_support::WriteFileBytes(path, spec.Build());
  return path;
}

// The names in `folder` that begin with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

class StopAt : public tableexport::ExportObserver {
 public:
  explicit StopAt(uint64_t at, bool kill) : at_(at), kill_(kill) {}
  bool Progress(uint64_t done, uint64_t) override {
    if (done < at_) return true;
    if (kill_) raise(SIGKILL);
    return false;
  }

 private:
  uint64_t at_;
  bool kill_;
};

// A database holding one small table, `keep`.
void WriteDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE keep (a); INSERT INTO keep VALUES (42)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

TEST(PdxtoolExport, ACancelledOrKilledExportLeavesNoTable) {
  TempDir dir;
  const std::string table_path = WriteLongTable(dir.path(), 60000);
  auto table = OpenTable(table_path);
  ASSERT_NE(table, nullptr);
  tableexport::SqliteExportOptions options;
  options.table_name = "LONG";
  tableexport::ExportSummary summary;

  // Cancelled: a new file is gone, an existing one keeps its tables only.
  StopAt cancel(30000, false);
  ASSERT_TRUE(tableexport::ExportToSqlite(*table, dir.File("new.sqlite"), options, &cancel, &summary).ok());
  EXPECT_TRUE(summary.cancelled);
  EXPECT_FALSE(fs::exists(dir.File("new.sqlite")));
  EXPECT_FALSE(fs::exists(dir.File("new.sqlite-journal")));
  WriteDatabase(dir.File("old.sqlite"));
  ASSERT_TRUE(tableexport::ExportToSqlite(*table, dir.File("old.sqlite"), options, &cancel, &summary).ok());
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(Db(dir.File("old.sqlite")).Names("table"), std::vector<std::string>{"keep"});

  // Killed half way, after pages of the new table reached the file.
  for (const std::string name : {"killed-new.sqlite", "killed-old.sqlite"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.File(name);
    if (name == "killed-old.sqlite") WriteDatabase(out);
    const pid_t pid = fork();
    if (pid == 0) {
      StopAt kill(30000, true);
      (void)tableexport::ExportToSqlite(*table, out, options, &kill, &summary);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (name == "killed-new.sqlite") {
      // A new database was made under its temporary name: nothing under
      // the name asked for, the half-made one and its journal beside it.
      EXPECT_FALSE(fs::exists(out));
      EXPECT_EQ(FilesStartingWith(dir.path(), "." + name + ".").size(), 2u);
      continue;
    }
    EXPECT_GT(fs::file_size(out), 1000000u);
    Db db(out);  // the first reader rolls the half-made table back
    EXPECT_EQ(db.Names("table"), std::vector<std::string>{"keep"});
    EXPECT_EQ(db.Rows("PRAGMA integrity_check")[0][0].bytes, "ok");
  }
  // The next export to the killed one's file removes what it left.
  StopAt to_the_end(UINT64_MAX, false);
  ASSERT_TRUE(
      tableexport::ExportToSqlite(*table, dir.File("killed-new.sqlite"), options, &to_the_end, &summary).ok());
  EXPECT_EQ(Db(dir.File("killed-new.sqlite")).Rows("SELECT count(*) FROM LONG")[0][0].integer, 60000);
  EXPECT_EQ(FilesStartingWith(dir.path(), ".killed-new.sqlite").size(), 0u);
  // The same export run to the end.
  StopAt never(UINT64_MAX, false);
  ASSERT_TRUE(tableexport::ExportToSqlite(*table, dir.File("old.sqlite"), options, &never, &summary).ok());
  EXPECT_EQ(summary.records, 60000u);
  EXPECT_EQ(Db(dir.File("old.sqlite")).Rows("SELECT count(*) FROM LONG")[0][0].integer, 60000);
}

}  // namespace

namespace {

// What a killed export to OUT leaves, and look-alikes that must stay: the
// next export to OUT (SQLite or CSV) removes exactly the former.
TEST(PdxtoolExport, TheNextExportRemovesWhatAKilledOneLeft) {
  REQUIRE_SAMPLE(path, "paradoxdriver/fields/memo.db");
  for (const std::string out : {"out.sqlite", "out.csv"}) {
    SCOPED_TRACE(out);
    TempDir dir;
    TempDir elsewhere;
    const std::string outside = elsewhere.File("kept");
    testing_support::WriteFileBytes(outside, "outside");
    struct Case {
      std::string name;
      bool removed;
    };
    const std::vector<Case> kCases = {
        {"." + out + ".Ab3dE9", true},          // a killed export's temporary file
        {"." + out + ".Ab3dE9-journal", true},  // and its journal
        {"." + out + ".Zz9Qx1-wal", true},      // a journal whose temporary file is gone
        {"." + out + ".Ab3dE", false},          // five letters: not a name an export makes
        {"." + out + ".Ab3dE9.bak", false},
        {"." + out + ".Ab-dE9", false},
        {out + ".Ab3dE9", false},  // not hidden
        {".other.csv.Ab3dE9", false},
    };
    for (const Case& c : kCases) testing_support::WriteFileBytes(dir.File(c.name), "left");
    const std::string link = "." + out + ".Lnk3d9";  // a link is never followed nor removed
    ASSERT_EQ(::symlink(outside.c_str(), dir.File(link).c_str()), 0);
    // An export still running holds its temporary file locked.
    tableexport::TemporaryFile live;
    ASSERT_TRUE(live.Create(dir.File(out)).ok());
    testing_support::WriteFileBytes(live.path() + "-journal", "live");

    ToolRun run = RunPdxtool({"export", path, dir.File(out)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    for (const Case& c : kCases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    EXPECT_EQ(testing_support::ReadFileBytes(outside), "outside");
    EXPECT_TRUE(fs::exists(live.path()));
    EXPECT_TRUE(fs::exists(live.path() + "-journal"));
  }
}

// OUT as a link, dangling or to a database: the export refuses and writes
// nowhere.
TEST(PdxtoolExport, NeverWritesThroughALinkedOut) {
  REQUIRE_SAMPLE(path, "paradoxdriver/fields/memo.db");
  TempDir dir;
  WriteDatabase(dir.File("real.sqlite"));
  const std::string before = testing_support::ReadFileBytes(dir.File("real.sqlite"));
  struct Case {
    const char* link;
    std::string target;
  };
  const Case kCases[] = {{"dangling.sqlite", dir.File("absent.sqlite")}, {"linked.sqlite", dir.File("real.sqlite")}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(::symlink(c.target.c_str(), dir.File(c.link).c_str()), 0);
    ToolRun run = RunPdxtool({"export", path, dir.File(c.link)});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("is a symbolic link"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir.File("absent.sqlite")));
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("real.sqlite")), before);
}

}  // namespace
