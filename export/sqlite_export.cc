#include "export/sqlite_export.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "export/columns.h"
#include "export/sqlite_database.h"
#include "export/sqlite_rows.h"
#include "export/temporary_file.h"
#include "paradox/status_util.h"

namespace tableexport {

namespace {

// Rows between two starts of a new database's writeback: its pages go to
// disk while the export runs, and the sync at the end has little to wait for.
constexpr uint64_t kWritebackEvery = 1 << 16;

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

// `fresh`: the temporary file of a database made anew, or null.
paradox::Status WriteTable(Database* db, TemporaryFile* fresh, const paradox::Table& table,
                           const SqliteExportOptions& options, ExportObserver* observer, ExportSummary* summary) {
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
  RowInserter rows(db, table.code_page(), options.table_name, reader);
  s = rows.Prepare();
  if (!s.ok()) return s;
  s = ExportRows(table, &reader, observer, summary, [&](const std::vector<ColumnValue>& values) {
    if (fresh != nullptr && summary->records % kWritebackEvery == 0) fresh->StartWriteback();
    return rows.Add(values, summary->records + 1);
  });
  if (s.ok() && !summary->cancelled) s = rows.Flush();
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
// A database made anew (`fresh`, its temporary file) is written without
// syncs: it is only a temporary file until it is synced and renamed.
paradox::Status ExportInto(const std::string& path, const std::string& name, TemporaryFile* fresh,
                           const paradox::Table& table, const SqliteExportOptions& options, ExportObserver* observer,
                           ExportSummary* summary) {
  Database db(path, name);
  paradox::Status s = db.Open();
  if (s.ok() && fresh != nullptr) s = db.Exec("PRAGMA synchronous = OFF");
  if (s.ok()) s = WriteTable(&db, fresh, table, options, observer, summary);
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
    s = ExportInto(out_path, name, nullptr, table, options, observer, summary);
  } else {
    // A new one is made under a temporary name and appears whole: a killed
    // export leaves no half database under the name asked for.
    TemporaryFile temp;
    s = temp.Create(out_path);
    if (s.ok()) s = ExportInto(temp.path(), name, &temp, table, options, observer, summary);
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
