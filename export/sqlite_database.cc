#include "export/sqlite_database.h"

namespace tableexport {

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

paradox::Status Database::Open() {
  // Never through a link (checked before too; this closes the gap). One
  // thread: SQLite's locking of the connection on every call is not needed.
  const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) return Error();
  sqlite3_busy_timeout(db_, 5000);
  return paradox::Status::OK();
}

paradox::Status Database::Exec(const std::string& sql) {
  return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? paradox::Status::OK() : Error();
}

paradox::Status Database::Prepare(const std::string& sql, Statement* out) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return Error();
  out->reset(s);
  return paradox::Status::OK();
}

paradox::Status Database::SchemaType(const std::string& name, std::string* type) {
  Statement st;
  paradox::Status s = Prepare("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", &st);
  if (!s.ok()) return s;
  sqlite3_bind_text64(st.get(), 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
  const int rc = sqlite3_step(st.get());
  type->clear();
  if (rc == SQLITE_ROW)
    type->assign(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)));
  else if (rc != SQLITE_DONE)
    return Error();
  return paradox::Status::OK();
}

paradox::Status Database::Error() const {
  return paradox::Status::IOError(name_ + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open the database"));
}

}  // namespace tableexport
