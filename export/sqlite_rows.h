// Rows into one SQLite table, many to a statement: a statement's own work
// (opening its cursor, checking its transaction) costs more than a short
// row's. Values are held, text converted to UTF-8, until their statement
// runs; a row with a long BLOB goes alone, and that value in pieces when
// it ends the row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/columns.h"
#include "export/sqlite_database.h"
#include "paradox/codepage.h"
#include "paradox/status.h"

namespace tableexport {

class RowInserter {
 public:
  // The table `table_name` of `db` has one column per entry of `columns`.
  RowInserter(Database* db, const paradox::CodePage& page, const std::string& table_name,
              const std::vector<Column>& columns);

  paradox::Status Prepare();
  // Adds the row of record `number` (1-based, named in errors); it is
  // inserted now or by a later Add or Flush.
  paradox::Status Add(const std::vector<ColumnValue>& values, uint64_t number);
  // Inserts the rows still held.
  paradox::Status Flush();

 private:
  // A value owning its bytes until its statement runs.
  struct Held {
    ColumnValue::Kind kind = ColumnValue::Kind::kNull;  // never kPageText
    int64_t integer = 0;
    double real = 0;
    bool boolean = false;
    std::string bytes;
  };

  // Keeps `v` in `held`; returns how many bytes it took.
  size_t Hold(const ColumnValue& v, Held* held) const;
  paradox::Status PrepareRows(size_t rows, Statement* st);
  // Binds held row `row` at parameter `first` (1-based) on.
  int BindRow(sqlite3_stmt* st, size_t row, int first) const;
  paradox::Status Step(sqlite3_stmt* st, uint64_t number);
  // The held rows one to a statement, after a statement of them failed in
  // a transaction still open: the first to fail names its record.
  paradox::Status InsertOneByOne();
  // A row with a long BLOB, inserted at once.
  paradox::Status InsertAlone(const std::vector<ColumnValue>& values, uint64_t number);
  paradox::Status WriteInPieces(size_t column, std::string_view bytes, uint64_t number);

  Database* db_;
  const paradox::CodePage& page_;
  const std::string table_name_;
  const std::vector<Column>& columns_;
  size_t rows_per_statement_ = 1;
  Statement one_;    // one row
  Statement full_;   // rows_per_statement_ rows
  Statement other_;  // other_rows_ rows (the last, or those a large memo cut short)
  size_t other_rows_ = 0;
  std::vector<Held> held_;        // rows_per_statement_ rows of values
  std::vector<uint64_t> numbers_;  // the record of each held row
  size_t rows_ = 0;
  size_t held_bytes_ = 0;
};

}  // namespace tableexport
