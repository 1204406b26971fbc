#include "export/sqlite_rows.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "paradox/status_util.h"

namespace tableexport {

namespace {

// A BLOB value longer than this goes in a row of its own, bound as it lies,
// or as a zeroblob it is then written into in pieces when only NULLs and
// other zeroblobs follow it: SQLite copies a bound value into the row it
// builds but makes no room for such zeros (for zeros before other values
// it does, and a bound value costs no more).
constexpr size_t kWholeBlob = 1 << 20;
constexpr size_t kBlobPiece = 1 << 20;
// Rows to a statement; rows handed to the inserting thread at a time (each
// hand-off wakes a thread), and the bytes they hold at most.
constexpr size_t kMaxRowsPerStatement = 64;
constexpr size_t kRowsPerBatch = 1024;
constexpr size_t kMaxHeldBytes = 1 << 20;

using Kind = ColumnValue::Kind;

bool IsLong(const ColumnValue& v) { return v.kind == Kind::kBytes && v.bytes.size() > kWholeBlob; }

}  // namespace

RowInserter::RowInserter(Database* db, const paradox::CodePage& page, const std::string& table_name,
                         const std::vector<Column>& columns)
    : db_(db), page_(page), table_name_(table_name), columns_(columns) {}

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
  if (std::any_of(values.begin(), values.end(), IsLong)) {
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
  size_t tail = values.size();
  while (tail > 0 && (values[tail - 1].kind == Kind::kNull || IsLong(values[tail - 1]))) --tail;
  // Flush left no batch being inserted: the connection is this thread's.
  Batch& row = filling_;
  for (size_t c = 0; c < values.size(); ++c) Hold(IsLong(values[c]) ? ColumnValue() : values[c], &row.values[c]);
  sqlite3_stmt* st = one_.get();
  int rc = BindRow(st, row, 0, 1);
  std::vector<size_t> in_pieces;
  for (size_t c = 0; c < values.size() && rc == SQLITE_OK; ++c) {
    if (!IsLong(values[c])) continue;
    const std::string_view bytes = values[c].bytes;
    if (c >= tail) in_pieces.push_back(c);
    rc = c >= tail ? sqlite3_bind_zeroblob64(st, static_cast<int>(c + 1), bytes.size())
                   : sqlite3_bind_blob64(st, static_cast<int>(c + 1), bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  if (rc != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(rc));
  paradox::Status s = Step(st, number);
  for (size_t c : in_pieces) {
    if (s.ok()) s = WriteInPieces(c, values[c].bytes, number);
  }
  return s;
}

paradox::Status RowInserter::WriteInPieces(size_t column, std::string_view bytes, uint64_t number) {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(db_->get(), "main", table_name_.c_str(), columns_[column].name.c_str(),
                             sqlite3_last_insert_rowid(db_->get()), 1, &blob);
  for (size_t at = 0; rc == SQLITE_OK && at < bytes.size(); at += kBlobPiece) {
    const size_t n = std::min(kBlobPiece, bytes.size() - at);
    rc = sqlite3_blob_write(blob, bytes.data() + at, static_cast<int>(n), static_cast<int>(at));
  }
  paradox::Status s = rc == SQLITE_OK ? paradox::Status::OK() : db_->Error();
  const int closed = sqlite3_blob_close(blob);
  if (s.ok() && closed != SQLITE_OK) s = db_->Error();
  return s.ok() ? s : paradox::Annotate(s, "record " + std::to_string(number) + ": ");
}

}  // namespace tableexport
