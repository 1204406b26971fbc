#include "export/sqlite_rows.h"

#include <algorithm>
#include <cmath>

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
// Rows to a statement, and the bytes they hold at most (a statement of
// fewer rows takes them past that).
constexpr size_t kMaxRowsPerStatement = 64;
constexpr size_t kMaxHeldBytes = 1 << 20;

using Kind = ColumnValue::Kind;

bool IsLong(const ColumnValue& v) { return v.kind == Kind::kBytes && v.bytes.size() > kWholeBlob; }

}  // namespace

RowInserter::RowInserter(Database* db, const paradox::CodePage& page, const std::string& table_name,
                         const std::vector<Column>& columns)
    : db_(db), page_(page), table_name_(table_name), columns_(columns) {}

paradox::Status RowInserter::Prepare() {
  const size_t limit = static_cast<size_t>(std::max(1, sqlite3_limit(db_->get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1)));
  rows_per_statement_ = std::clamp<size_t>(limit / std::max<size_t>(1, columns_.size()), 1, kMaxRowsPerStatement);
  held_.assign(rows_per_statement_ * columns_.size(), Held());
  numbers_.assign(rows_per_statement_, 0);
  paradox::Status s = PrepareRows(1, &one_);
  if (s.ok() && rows_per_statement_ > 1) s = PrepareRows(rows_per_statement_, &full_);
  return s;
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

int RowInserter::BindRow(sqlite3_stmt* st, size_t row, int first) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Held& v = held_[row * columns_.size() + c];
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

paradox::Status RowInserter::Add(const std::vector<ColumnValue>& values, uint64_t number) {
  if (std::any_of(values.begin(), values.end(), IsLong)) {
    paradox::Status s = Flush();
    return s.ok() ? InsertAlone(values, number) : s;
  }
  for (size_t c = 0; c < values.size(); ++c) held_bytes_ += Hold(values[c], &held_[rows_ * columns_.size() + c]);
  numbers_[rows_++] = number;
  return rows_ == rows_per_statement_ || held_bytes_ >= kMaxHeldBytes ? Flush() : paradox::Status::OK();
}

paradox::Status RowInserter::Flush() {
  if (rows_ == 0) return paradox::Status::OK();
  sqlite3_stmt* st = rows_ == 1 ? one_.get() : rows_ == rows_per_statement_ ? full_.get() : nullptr;
  if (st == nullptr) {
    if (other_rows_ != rows_) {
      paradox::Status s = PrepareRows(rows_, &other_);
      if (!s.ok()) return s;
      other_rows_ = rows_;
    }
    st = other_.get();
  }
  for (size_t r = 0; r < rows_; ++r) {
    const int rc = BindRow(st, r, static_cast<int>(r * columns_.size() + 1));
    if (rc != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(rc));
  }
  paradox::Status s = Step(st, numbers_[0]);
  // A statement that fails is undone alone unless SQLite ended the whole
  // transaction (a full disk): the rows one by one then name the record.
  if (!s.ok() && rows_ > 1 && !sqlite3_get_autocommit(db_->get())) s = InsertOneByOne();
  rows_ = 0;
  held_bytes_ = 0;
  return s;
}

paradox::Status RowInserter::InsertOneByOne() {
  for (size_t r = 0; r < rows_; ++r) {
    const int rc = BindRow(one_.get(), r, 1);
    if (rc != SQLITE_OK) return paradox::Status::InvalidArgument(sqlite3_errstr(rc));
    paradox::Status s = Step(one_.get(), numbers_[r]);
    if (!s.ok()) return s;
  }
  // They all went in this time: nothing is lost, whatever failed before.
  return paradox::Status::OK();
}

paradox::Status RowInserter::InsertAlone(const std::vector<ColumnValue>& values, uint64_t number) {
  size_t tail = values.size();
  while (tail > 0 && (values[tail - 1].kind == Kind::kNull || IsLong(values[tail - 1]))) --tail;
  for (size_t c = 0; c < values.size(); ++c) Hold(IsLong(values[c]) ? ColumnValue() : values[c], &held_[c]);
  sqlite3_stmt* st = one_.get();
  int rc = BindRow(st, 0, 1);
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
