// Rows into one SQLite table, many to a statement: a statement's own work
// (opening its cursor, checking its transaction) costs more than a short
// row's. Values are held, text converted to UTF-8, in batches that a
// thread of the inserter's own puts into the table while the caller reads
// the next batch: reading the table and SQLite's work go side by side. A
// row with a value too long to hold goes alone, a BLOB in pieces.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/columns.h"
#include "export/sqlite_database.h"
#include "paradox/codepage.h"
#include "paradox/status.h"

namespace tableexport {

class RowInserter {
 public:
  // The table `table_name` of `db` has one column per entry of `columns`.
  // From Prepare until Flush returns, the connection is the inserter's.
  RowInserter(Database* db, const paradox::CodePage& page, const std::string& table_name,
              const RowReader& reader);
  // Waits for the batch being inserted; what is held and not flushed is
  // dropped (the caller rolls the transaction back).
  ~RowInserter();
  RowInserter(const RowInserter&) = delete;
  RowInserter& operator=(const RowInserter&) = delete;

  paradox::Status Prepare();
  // Adds the row of record `number` (1-based, named in errors), the
  // reader's values: it is inserted now or later, and a failure shows in a
  // later Add or in Flush. A row with streamed values goes in now.
  paradox::Status Add(const std::vector<ColumnValue>& values, uint64_t number);
  // Inserts every row added, and returns once they are in.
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
  struct Batch {
    std::vector<Held> values;      // rows_per_batch_ rows
    std::vector<uint64_t> numbers;  // the record of each row
    size_t rows = 0;
    size_t bytes = 0;
  };

  // Keeps `v` in `held`; returns how many bytes it took.
  size_t Hold(const ColumnValue& v, Held* held) const;
  // Hands `filling_` to the inserting thread (or inserts it here when there
  // is none) once the batch before it is in.
  paradox::Status HandOff();
  // Waits until no batch is being inserted; the first failure.
  paradox::Status WaitIdle();
  void InsertLoop();

  // Used by one thread at a time: the inserting one while it has a batch.
  paradox::Status InsertBatch(const Batch& batch);
  // Rows `first` to `first + rows` of `batch` (at most rows_per_statement_)
  // in one statement.
  paradox::Status InsertRows(const Batch& batch, size_t first, size_t rows);
  paradox::Status PrepareRows(size_t rows, Statement* st);
  int BindRow(sqlite3_stmt* st, const Batch& batch, size_t row, int first) const;
  paradox::Status Step(sqlite3_stmt* st, uint64_t number);
  // The rows one to a statement, after a statement of them failed in a
  // transaction still open: the first to fail names its record.
  paradox::Status InsertOneByOne(const Batch& batch, size_t first, size_t rows);
  // A row with a streamed value (columns.h), inserted at once.
  paradox::Status InsertAlone(const std::vector<ColumnValue>& values, uint64_t number);
  // The streamed BLOB of `column`, `size` bytes, over the zeros the row
  // just inserted holds in its place.
  paradox::Status WriteInPieces(size_t column, uint64_t size, uint64_t number);

  Database* db_;
  const paradox::CodePage& page_;
  const std::string table_name_;
  const RowReader& reader_;  // the streamed values of the row being added
  const std::vector<Column>& columns_;
  size_t rows_per_statement_ = 1;
  size_t rows_per_batch_ = 1;  // a whole number of statements
  Statement one_;    // one row
  Statement full_;   // rows_per_statement_ rows
  Statement other_;  // other_rows_ rows (the last, or those a large memo cut short)
  size_t other_rows_ = 0;

  Batch filling_;    // the caller's
  Batch inserting_;  // the inserting thread's while busy_
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false;
  bool stopping_ = false;
  paradox::Status failure_;  // the first batch that failed
  std::thread thread_;
};

}  // namespace tableexport
