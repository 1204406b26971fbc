#include "export/sqlite_export.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "export/columns.h"
#include "export/temporary_file.h"
#include "paradox/status_util.h"

namespace tableexport {

namespace {

// A name inside double quotes, its own quotes doubled: never pasted bare
// into SQL.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

const char* DeclaredType(ColumnType type, bool sole_key) {
  switch (type) {
    // A sole INTEGER key would become SQLite's row id, which numbers a
    // record whose key is empty; INT has the same affinity and keeps NULL.
    case ColumnType::kInteger: return sole_key ? "INT" : "INTEGER";
    case ColumnType::kReal: return "REAL";
    case ColumnType::kText: return "TEXT";
    case ColumnType::kBlob: return "BLOB";
  }
  return "";
}

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

class Database {
 public:
  // `name` is the file the user knows (the database may be its temporary).
  Database(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
  ~Database() { sqlite3_close(db_); }

  paradox::Status Open() {
    // Never through a link (checked before too; this closes the gap).
    const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc != SQLITE_OK) return Error();
    sqlite3_busy_timeout(db_, 5000);
    return paradox::Status::OK();
  }
  paradox::Status Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? paradox::Status::OK()
                                                                                   : Error();
  }
  paradox::Status Prepare(const std::string& sql, Statement* out) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return Error();
    out->reset(s);
    return paradox::Status::OK();
  }
  // The type ("table", "index", "view", ...) of the schema object named
  // `name` in any ASCII letter case, as SQLite compares names; empty if none.
  paradox::Status SchemaType(const std::string& name, std::string* type) {
    Statement st;
    paradox::Status s = Prepare("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", &st);
    if (!s.ok()) return s;
    sqlite3_bind_text64(st.get(), 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(st.get());
    type->clear();
    if (rc == SQLITE_ROW) type->assign(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
    else if (rc != SQLITE_DONE) return Error();
    return paradox::Status::OK();
  }
  paradox::Status Error() const {
    return paradox::Status::IOError(name_ + ": " +
                                    (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open the database"));
  }
  sqlite3* get() const { return db_; }
  const std::string& name() const { return name_; }

 private:
  std::string path_;
  std::string name_;
  sqlite3* db_ = nullptr;
};

paradox::Status Bind(sqlite3_stmt* st, int at, const Cell& v) {
  int rc = SQLITE_OK;
  switch (v.kind) {
    case Cell::Kind::kNull: rc = sqlite3_bind_null(st, at); break;
    case Cell::Kind::kInteger: rc = sqlite3_bind_int64(st, at, v.integer); break;
    case Cell::Kind::kBool: rc = sqlite3_bind_int(st, at, v.boolean ? 1 : 0); break;
    case Cell::Kind::kReal:
      // SQLite turns NaN into NULL; the text keeps it apart from an empty value.
      rc = std::isnan(v.real) ? sqlite3_bind_text(st, at, "NaN", 3, SQLITE_STATIC)
                              : sqlite3_bind_double(st, at, v.real);
      break;
    case Cell::Kind::kText:
      rc = sqlite3_bind_text64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
      break;
    case Cell::Kind::kBytes: rc = sqlite3_bind_blob64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC); break;
  }
  return rc == SQLITE_OK ? paradox::Status::OK()
                         : paradox::Status::InvalidArgument(sqlite3_errstr(rc));
}

std::string CreateTableSql(const paradox::Table& table, const std::string& name,
                           const std::vector<Column>& columns) {
  const uint16_t key_fields = table.info().keyed ? table.info().key_fields : 0;
  std::string sql = "CREATE TABLE " + Quoted(name) + " (";
  std::string key;
  for (size_t c = 0; c < columns.size(); ++c) {
    const bool in_key = !columns[c].stored_bytes && columns[c].field < key_fields;
    if (c > 0) sql += ", ";
    sql += Quoted(columns[c].name) + " " + DeclaredType(columns[c].type, in_key && key_fields == 1);
    if (in_key) key += (key.empty() ? "" : ", ") + Quoted(columns[c].name);
  }
  if (!key.empty()) sql += ", PRIMARY KEY (" + key + ")";
  return sql + ")";
}

// The SQLite name of a secondary index: the table's name and the index's
// own (or its fields'), made unique in the database.
paradox::Status IndexName(Database* db, const paradox::Table& table, const std::string& table_name,
                          const paradox::SecondaryIndexInfo& index, std::string* out) {
  std::string base = table_name + "_";
  if (!index.index_name.empty()) {
    base += table.code_page().ToUtf8(index.index_name);
  } else {
    for (size_t i = 0; i < index.fields.size(); ++i)
      base += (i > 0 ? "_" : "") + table.fields()[index.fields[i]].name;
  }
  std::string type;
  *out = base;
  for (int n = 2;; ++n) {
    paradox::Status s = db->SchemaType(*out, &type);
    if (!s.ok() || type.empty()) return s;
    *out = base + "_" + std::to_string(n);
  }
}

paradox::Status WriteTable(Database* db, const paradox::Table& table, const SqliteExportOptions& options,
                           ExportObserver* observer, ExportSummary* summary) {
  std::string existing;
  paradox::Status s = db->Exec("BEGIN IMMEDIATE");
  if (s.ok()) s = db->SchemaType(options.table_name, &existing);
  if (!s.ok()) return s;
  const std::string& file = db->name();
  summary->name_taken = existing == "table" && !options.replace;
  if (!existing.empty() && (existing != "table" || !options.replace))
    return paradox::Status::InvalidArgument(file + " already has " + (existing == "table" ? "a table" : "an " + existing) +
                                            " named " + options.table_name);
  if (!existing.empty()) s = db->Exec("DROP TABLE " + Quoted(options.table_name));
  if (!s.ok()) return s;

  ColumnOptions column_options;
  column_options.picture = options.picture;
  RowReader reader(table, column_options);
  const std::vector<Column>& columns = reader.columns();
  s = db->Exec(CreateTableSql(table, options.table_name, columns));
  if (!s.ok()) return s;
  std::string insert = "INSERT INTO " + Quoted(options.table_name) + " VALUES (";
  for (size_t c = 0; c < columns.size(); ++c) insert += c == 0 ? "?" : ", ?";
  Statement st;
  s = db->Prepare(insert + ")", &st);
  if (!s.ok()) return s;

  s = ExportRows(table, &reader, observer, summary, [&](const std::vector<Cell>& values) {
    for (size_t c = 0; c < values.size(); ++c) {
      paradox::Status b = Bind(st.get(), static_cast<int>(c + 1), values[c]);
      if (!b.ok()) return b;
    }
    const int rc = sqlite3_step(st.get());
    sqlite3_reset(st.get());
    if (rc == SQLITE_DONE) return paradox::Status::OK();
    return paradox::Annotate(db->Error(), "record " + std::to_string(summary->records + 1) + ": ");
  });
  if (!s.ok() || summary->cancelled) return s;

  // Built after the rows: one sort instead of an update per row.
  for (const paradox::SecondaryIndexInfo& index : options.indexes) {
    std::string name;
    s = IndexName(db, table, options.table_name, index, &name);
    if (!s.ok()) return s;
    std::string sql = "CREATE INDEX " + Quoted(name) + " ON " + Quoted(options.table_name) + " (";
    for (size_t i = 0; i < index.fields.size(); ++i)
      sql += (i > 0 ? ", " : "") + Quoted(table.fields().at(index.fields[i]).name);
    s = db->Exec(sql + ")");
    if (!s.ok()) return s;
  }
  return db->Exec("COMMIT");
}

// The export into the database at `path`, rolled back unless it completes.
paradox::Status ExportInto(const std::string& path, const std::string& name, const paradox::Table& table,
                           const SqliteExportOptions& options, ExportObserver* observer, ExportSummary* summary) {
  Database db(path, name);
  paradox::Status s = db.Open();
  if (s.ok()) s = WriteTable(&db, table, options, observer, summary);
  if ((!s.ok() || summary->cancelled) && db.get() != nullptr && !sqlite3_get_autocommit(db.get()))
    (void)db.Exec("ROLLBACK");
  return s;
}

}  // namespace

std::string DefaultTableName(const std::string& table_path) {
  return std::filesystem::path(table_path).stem().string();
}

paradox::Status ExportToSqlite(const paradox::Table& table, const std::string& out_path,
                               const SqliteExportOptions& options, ExportObserver* observer,
                               ExportSummary* summary) {
  *summary = ExportSummary();
  if (options.table_name.empty()) return paradox::Status::InvalidArgument("The SQLite table needs a name");
  RemoveLeftoversOf(out_path);
  const std::string name = paradox::BaseName(out_path);
  paradox::Status s;
  struct stat st;
  const bool exists = ::lstat(out_path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    s = paradox::Status::InvalidArgument(name + " is a symbolic link; an export never writes through one");
  } else if (exists) {
    // An existing database: the transaction keeps its other tables safe.
    s = ExportInto(out_path, name, table, options, observer, summary);
  } else {
    // A new one is made under a temporary name and appears whole: a killed
    // export leaves no half database under the name asked for.
    TemporaryFile temp;
    s = temp.Create(out_path);
    if (s.ok()) s = ExportInto(temp.path(), name, table, options, observer, summary);
    if (s.ok() && !summary->cancelled) {
      s = temp.MoveTo(out_path, false);
      if (s.ok()) s = SyncFolder(std::filesystem::path(out_path).parent_path().string());
    } else {
      std::error_code ec;
      std::filesystem::remove(temp.path() + "-journal", ec);
    }
  }
  if (summary->cancelled) summary->records = 0;
  return s;
}

}  // namespace tableexport
