// One connection to the SQLite database an export writes, with errors as
// statuses that name the file the user knows.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "paradox/status.h"

namespace tableexport {

// A name inside double quotes, its own quotes doubled: never pasted bare
// into SQL.
std::string Quoted(const std::string& name);

struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

class Database {
 public:
  // `name` is the file the user knows (the database may be its temporary).
  Database(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens or creates the file, never through a link. The connection is
  // used by one thread only.
  paradox::Status Open();
  paradox::Status Exec(const std::string& sql);
  paradox::Status Prepare(const std::string& sql, Statement* out);
  // The type ("table", "index", "view", ...) of the schema object named
  // `name` in any ASCII letter case, as SQLite compares names; empty if none.
  paradox::Status SchemaType(const std::string& name, std::string* type);
  // The connection's last error.
  paradox::Status Error() const;

  sqlite3* get() const { return db_; }
  const std::string& name() const { return name_; }

 private:
  std::string path_;
  std::string name_;
  sqlite3* db_ = nullptr;
};

}  // namespace tableexport
