#include "export/sqlite_rows.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "paradox/status_util.h"

namespace tableexport {

namespace {

// Rows to a statement; rows handed to the inserting thread at a time (each
// hand-off wakes a thread), and the bytes they hold at most.
constexpr size_t kMaxRowsPerStatement = 64;
constexpr size_t kRowsPerBatch = 1024;
constexpr size_t kMaxHeldBytes = 1 << 20;

using Kind = ColumnValue::Kind;

bool IsStreamed(const ColumnValue& v) { return v.streamed; }

}  // namespace

RowInserter::RowInserter(Database* db, const paradox::CodePage& page, const std::string& table_name,
                         const RowReader& reader)
    : db_(db), page_(page), table_name_(table_name), reader_(reader), columns_(reader.columns()) {}

RowInserter::~RowInserter() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

paradox::Status RowInserter::Prepare() {
  const size_t limit = static_cast<size_t>(std::max(1, sqlite3_limit(db_->get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1)));
  rows_per_statement_ = std::clamp<size_t>(limit / std::max<size_t>(1, columns_.size()), 1, kMaxRowsPerStatement);
  rows_per_batch_ = std::max(rows_per_statement_, kRowsPerBatch / rows_per_statement_ * rows_per_statement_);
  for (Batch* batch : {&filling_, &inserting_}) {
    batch->values.assign(rows_per_batch_ * columns_.size(), Held());
    batch->numbers.assign(rows_per_batch_, 0);
  }
  paradox::Status s = PrepareRows(1, &one_);
  if (s.ok() && rows_per_statement_ > 1) s = PrepareRows(rows_per_statement_, &full_);
  if (!s.ok()) return s;
  try {
    thread_ = std::thread(&RowInserter::InsertLoop, this);
  } catch (const std::system_error&) {
    // No thread to be had: the batches go in on the caller's.
  }
  return paradox::Status::OK();
}

paradox::Status RowInserter::PrepareRows(size_t rows, Statement* st) {
  std::string row = "(";
  for (size_t c = 0; c < columns_.size(); ++c) row += c == 0 ? "?" : ", ?";
  row += ")";
  std::string sql = "INSERT INTO " + Quoted(table_name_) + " VALUES ";
  for (size_t r = 0; r < rows; ++r) sql += (r == 0 ? "" : ", ") + row;
  return db_->Prepare(sql, st);
}

size_t RowInserter::Hold(const ColumnValue& v, Held* held) const {
  held->kind = v.kind;
  held->integer = v.integer;
  held->real = v.real;
  held->boolean = v.boolean;
  switch (v.kind) {
    case Kind::kPageText:
      held->kind = Kind::kText;
      held->bytes.clear();
      page_.AppendUtf8(v.bytes, &held->bytes);
      return held->bytes.size();
    case Kind::kText:
    case Kind::kBytes: held->bytes.assign(v.bytes); return held->bytes.size();
    default: return 0;
  }
}

paradox::Status RowInserter::Add(const std::vector<ColumnValue>& values, uint64_t number) {
  if (std::any_of(values.begin(), values.end(), IsStreamed)) {
    paradox::Status s = Flush();
    return s.ok() ? InsertAlone(values, number) : s;
  }
  Batch& batch = filling_;
  for (size_t c = 0; c < values.size(); ++c)
    batch.bytes += Hold(values[c], &batch.values[batch.rows * columns_.size() + c]);
  batch.numbers[batch.rows++] = number;
  return batch.rows == rows_per_batch_ || batch.bytes >= kMaxHeldBytes ? HandOff() : paradox::Status::OK();
}

paradox::Status RowInserter::Flush() {
  paradox::Status s = filling_.rows > 0 ? HandOff() : paradox::Status::OK();
  paradox::Status idle = WaitIdle();
  return s.ok() ? idle : s;
}

paradox::Status RowInserter::HandOff() {
  if (!thread_.joinable()) {
    paradox::Status s = InsertBatch(filling_);
    filling_.rows = filling_.bytes = 0;
    return s;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  if (!failure_.ok()) return failure_;
  std::swap(filling_, inserting_);
  filling_.rows = filling_.bytes = 0;
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
  return paradox::Status::OK();
}

paradox::Status RowInserter::WaitIdle() {
  if (!thread_.joinable()) return paradox::Status::OK();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
  return failure_;
}

void RowInserter::InsertLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    if (!busy_) return;
    lock.unlock();
    paradox::Status s = InsertBatch(inserting_);
    lock.lock();
    if (failure_.ok()) failure_ = s;
    busy_ = false;
    changed_.notify_all();
  }
}

paradox::Status RowInserter::InsertBatch(const Batch& batch) {
  for (size_t first = 0; first < batch.rows; first += rows_per_statement_) {
    paradox::Status s = InsertRows(batch, first, std::min(rows_per_statement_, batch.rows - first));
    if (!s.ok()) return s;
  }
  return paradox::Status::OK();
}

paradox::Status RowInserter::InsertRows(const Batch& batch, size_t first, size_t rows) {
  sqlite3_stmt* st = rows == 1 ? one_.get() : rows == rows_per_statement_ ? full_.get() : nullptr;
  if (st == nullptr) {
    if (other_rows_ != rows) {
      paradox::Status s = PrepareRows(rows, &other_);
      if (!s.ok()) return s;
      other_rows_ = rows;
    }
    st = other_.get();
  }
  for (size_t r = 0; r < rows; ++r) {
    const int rc = BindRow(st, batch, first + r, static_cast<int>(r * columns_.size() + 1));
    if (rc != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(rc));
  }
  paradox::Status s = Step(st, batch.numbers[first]);
  // A statement that fails is undone alone unless SQLite ended the whole
  // transaction (a full disk): the rows one by one then name the record.
  if (!s.ok() && rows > 1 && !sqlite3_get_autocommit(db_->get())) s = InsertOneByOne(batch, first, rows);
  return s;
}

int RowInserter::BindRow(sqlite3_stmt* st, const Batch& batch, size_t row, int first) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Held& v = batch.values[row * columns_.size() + c];
    const int at = first + static_cast<int>(c);
    int rc = SQLITE_OK;
    switch (v.kind) {
      case Kind::kNull: rc = sqlite3_bind_null(st, at); break;
      case Kind::kInteger: rc = sqlite3_bind_int64(st, at, v.integer); break;
      case Kind::kBool: rc = sqlite3_bind_int(st, at, v.boolean ? 1 : 0); break;
      case Kind::kReal:
        // SQLite turns NaN into NULL; the text keeps it apart from an empty value.
        rc = std::isnan(v.real) ? sqlite3_bind_text(st, at, "NaN", 3, SQLITE_STATIC)
                                : sqlite3_bind_double(st, at, v.real);
        break;
      case Kind::kText:
      case Kind::kPageText:
        rc = sqlite3_bind_text64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case Kind::kBytes: rc = sqlite3_bind_blob64(st, at, v.bytes.data(), v.bytes.size(), SQLITE_STATIC); break;
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

paradox::Status RowInserter::Step(sqlite3_stmt* st, uint64_t number) {
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  if (rc == SQLITE_DONE) return paradox::Status::OK();
  return paradox::Annotate(db_->Error(), "record " + std::to_string(number) + ": ");
}

paradox::Status RowInserter::InsertOneByOne(const Batch& batch, size_t first, size_t rows) {
  for (size_t r = first; r < first + rows; ++r) {
    const int rc = BindRow(one_.get(), batch, r, 1);
    if (rc != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(rc));
    paradox::Status s = Step(one_.get(), batch.numbers[r]);
    if (!s.ok()) return s;
  }
  // They all went in this time: nothing is lost, whatever failed before.
  return paradox::Status::OK();
}

paradox::Status RowInserter::InsertAlone(const std::vector<ColumnValue>& values, uint64_t number) {
  // Flush left no batch being inserted: the connection is this thread's.
  Batch& row = filling_;
  paradox::Status s;
  for (size_t c = 0; c < values.size() && s.ok(); ++c) {
    const ColumnValue& v = values[c];
    if (!v.streamed || v.kind != Kind::kPageText) {
      Hold(v.streamed ? ColumnValue() : v, &row.values[c]);
      continue;
    }
    // SQLite makes a TEXT value only from all of its bytes at once.
    Held& text = row.values[c];
    text.kind = Kind::kText;
    text.bytes.clear();
    s = reader_.ReadPieces(c, [&](std::string_view piece) {
      page_.AppendUtf8(piece, &text.bytes);
      return paradox::Status::OK();
    });
    if (!s.ok()) s = paradox::Annotate(s, "record " + std::to_string(number) + ", field " + columns_[c].name + ": ");
  }
  sqlite3_stmt* st = one_.get();
  int rc = s.ok() ? BindRow(st, row, 0, 1) : SQLITE_OK;
  // A BLOB goes in as zeros, then over them a piece at a time. SQLite
  // holds no zeros that end the row; those before other values it does.
  for (size_t c = 0; c < values.size() && s.ok() && rc == SQLITE_OK; ++c) {
    if (values[c].streamed && values[c].kind == Kind::kBytes)
      rc = sqlite3_bind_zeroblob64(st, static_cast<int>(c + 1), values[c].size);
  }
  if (s.ok() && rc != SQLITE_OK) s = paradox::Status::InvalidArgument(sqlite3_errstr(rc));
  if (s.ok()) s = Step(st, number);
  for (size_t c = 0; c < values.size() && s.ok(); ++c) {
    if (values[c].streamed && values[c].kind == Kind::kBytes) s = WriteInPieces(c, values[c].size, number);
  }
  // A long text is not kept for the rows after it.
  for (size_t c = 0; c < values.size(); ++c)
    if (values[c].streamed) std::string().swap(row.values[c].bytes);
  return s;
}

paradox::Status RowInserter::WriteInPieces(size_t column, uint64_t size, uint64_t number) {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db_->get(), "main", table_name_.c_str(), columns_[column].name.c_str(),
                             sqlite3_last_insert_rowid(db_->get()), 1, &blob);
  paradox::Status written;  // SQLite's failure, kept apart from the table's
  paradox::Status s = rc == SQLITE_OK ? paradox::Status::OK() : db_->Error();
  uint64_t at = 0;
  if (s.ok()) {
    s = reader_.ReadPieces(column, [&](std::string_view piece) {
      // The value was bound with its length: a blob handle writes no
      // further, and SQLite's values stay below 2 GB.
      if (piece.size() > size - at) return written = paradox::Status::Corruption("the value grew while it was read");
      if (sqlite3_blob_write(blob, piece.data(), static_cast<int>(piece.size()), static_cast<int>(at)) != SQLITE_OK)
        return written = db_->Error();
      at += piece.size();
      return paradox::Status::OK();
    });
  }
  const bool read_failed = !s.ok() && written.ok() && blob != nullptr;
  const int closed = sqlite3_blob_close(blob);
  if (s.ok() && closed != SQLITE_OK) s = db_->Error();
  if (s.ok()) return s;
  return paradox::Annotate(s, "record " + std::to_string(number) +
                                  (read_failed ? ", field " + columns_[column].name + ": " : ": "));
}

}  // namespace tableexport
