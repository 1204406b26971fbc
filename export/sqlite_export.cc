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

// A BLOB value longer than this at the end of its row goes in pieces
// (sqlite3_blob_write into a zeroblob) rather than bound whole: SQLite
// copies a bound value into the row it builds, and makes no room for the
// zeros of a zeroblob that only NULLs and other zeroblobs follow (before
// other values it makes them, and a bound value costs no more).
constexpr size_t kWholeBlob = 1 << 20;
constexpr size_t kBlobPiece = 1 << 20;

// Binds the values of one row, text converted to UTF-8 in buffers of its
// own that the next row reuses.
class RowBinder {
 public:
  RowBinder(const paradox::Table& table, size_t columns) : page_(table.code_page()), utf8_(columns) {}

  // Binds `values`; the long BLOBs at the row's end are bound as zeros and
  // listed in long_blobs(), to be written once the row is in.
  int Bind(sqlite3_stmt* st, const std::vector<ColumnValue>& values) {
    long_blobs_.clear();
    size_t tail = values.size();
    while (tail > 0 && (values[tail - 1].kind == ColumnValue::Kind::kNull || IsLong(values[tail - 1]))) --tail;
    for (size_t c = 0; c < values.size(); ++c) {
      const int rc = c >= tail && IsLong(values[c]) ? BindZeros(st, c, values[c].bytes.size())
                                                     : BindValue(st, c, values[c]);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }

  const std::vector<size_t>& long_blobs() const { return long_blobs_; }

 private:
  static bool IsLong(const ColumnValue& v) {
    return v.kind == ColumnValue::Kind::kBytes && v.bytes.size() > kWholeBlob;
  }

  int BindZeros(sqlite3_stmt* st, size_t c, size_t size) {
    long_blobs_.push_back(c);
    return sqlite3_bind_zeroblob64(st, static_cast<int>(c + 1), size);
  }

  int BindValue(sqlite3_stmt* st, size_t c, const ColumnValue& v) {
    const int at = static_cast<int>(c + 1);
    using Kind = ColumnValue::Kind;
    switch (v.kind) {
      case Kind::kNull: return sqlite3_bind_null(st, at);
      case Kind::kInteger: return sqlite3_bind_int64(st, at, v.integer);
      case Kind::kBool: return sqlite3_bind_int(st, at, v.boolean ? 1 : 0);
      case Kind::kReal:
        // SQLite turns NaN into NULL; the text keeps it apart from an empty value.
        return std::isnan(v.real) ? sqlite3_bind_text(st, at, "NaN", 3, SQLITE_STATIC)
                                  : sqlite3_bind_double(st, at, v.real);
      case Kind::kText:
        return sqlite3_bind_text64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
      case Kind::kPageText: {
        std::string& utf8 = utf8_[c];
        utf8.clear();
        page_.AppendUtf8(v.bytes, &utf8);
        return sqlite3_bind_text64(st, at, utf8.data(), utf8.size(), SQLITE_STATIC, SQLITE_UTF8);
      }
      case Kind::kBytes: return sqlite3_bind_blob64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
  }

  const paradox::CodePage& page_;
  std::vector<std::string> utf8_;
  std::vector<size_t> long_blobs_;
};

// Writes `bytes` in pieces over the zeros column `column` of row `rowid`
// holds.
paradox::Status WriteLongBlob(Database* db, const std::string& table, const std::string& column, sqlite3_int64 rowid,
                              std::string_view bytes) {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db->get(), "main", table.c_str(), column.c_str(), rowid, 1, &blob);
  for (size_t at = 0; rc == SQLITE_OK && at < bytes.size(); at += kBlobPiece) {
    const size_t n = std::min(kBlobPiece, bytes.size() - at);
    rc = sqlite3_blob_write(blob, bytes.data() + at, static_cast<int>(n), static_cast<int>(at));
  }
  paradox::Status s = rc == SQLITE_OK ? paradox::Status::OK() : db->Error();
  const int closed = sqlite3_blob_close(blob);
  if (s.ok() && closed != SQLITE_OK) s = db->Error();
  return s;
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

  RowBinder binder(table, columns.size());
  s = ExportRows(table, &reader, observer, summary, [&](const std::vector<ColumnValue>& values) {
    const int bound = binder.Bind(st.get(), values);
    if (bound != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(bound));
    const int rc = sqlite3_step(st.get());
    sqlite3_reset(st.get());
    if (rc != SQLITE_DONE)
      return paradox::Annotate(db->Error(), "record " + std::to_string(summary->records + 1) + ": ");
    for (size_t c : binder.long_blobs()) {
      paradox::Status w = WriteLongBlob(db, options.table_name, columns[c].name, sqlite3_last_insert_rowid(db->get()),
                                        values[c].bytes);
      if (!w.ok()) return paradox::Annotate(w, "record " + std::to_string(summary->records + 1) + ": ");
    }
    return paradox::Status::OK();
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
// A database made anew (`fresh`) is written without syncs: it is only a
// temporary file until its maker syncs it and renames it into place.
paradox::Status ExportInto(const std::string& path, const std::string& name, bool fresh, const paradox::Table& table,
                           const SqliteExportOptions& options, ExportObserver* observer, ExportSummary* summary) {
  Database db(path, name);
  paradox::Status s = db.Open();
  if (s.ok() && fresh) s = db.Exec("PRAGMA synchronous = OFF");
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
    s = ExportInto(out_path, name, false, table, options, observer, summary);
  } else {
    // A new one is made under a temporary name and appears whole: a killed
    // export leaves no half database under the name asked for.
    TemporaryFile temp;
    s = temp.Create(out_path);
    if (s.ok()) s = ExportInto(temp.path(), name, true, table, options, observer, summary);
    if (s.ok() && !summary->cancelled) {
      s = temp.Sync();
      if (s.ok()) s = temp.MoveTo(out_path, false);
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
