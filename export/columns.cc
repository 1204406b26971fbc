#include "export/columns.h"

#include <algorithm>
#include <set>

#include "export/calendar.h"
#include "export/record_scan.h"
#include "paradox/formatted_memo.h"
#include "paradox/graphic_header.h"
#include "paradox/value_codec.h"

namespace tableexport {

namespace {

using paradox::FieldType;

ColumnType TypeOf(FieldType t) {
  switch (t) {
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoInc:
    case FieldType::kLogical:
      return ColumnType::kInteger;
    case FieldType::kNumber:
    case FieldType::kCurrency:
      return ColumnType::kReal;
    case FieldType::kBinary:
    case FieldType::kOle:
    case FieldType::kGraphic:
    case FieldType::kBytes:
      return ColumnType::kBlob;
    default:
      return ColumnType::kText;
  }
}

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Called once per record for progress; often enough for a responsive
// progress bar, rarely enough to cost nothing.
constexpr uint64_t kProgressEvery = 256;

// The first bytes of a streamed value read to learn what it holds: a
// graphic header, a formatted memo's.
constexpr size_t kStartBytes = 64;

// Ends a read of a value in pieces early; the reader knows it is no error.
paradox::Status Stop() { return paradox::Status::InvalidArgument("stopped"); }

// The first `n` bytes of a BLOB value, fewer when it is shorter. Reading
// them finds the value, so a damaged one fails here, before any of it is
// written out.
paradox::Status FirstBytes(const paradox::Table& table, std::string_view record, int field, size_t n,
                           std::string* out) {
  out->clear();
  bool stopped = false;
  paradox::Status s = table.ReadBlobTo(record, field, [&](std::string_view piece) {
    out->append(piece.substr(0, n - out->size()));
    if (out->size() < n) return paradox::Status::OK();
    stopped = true;
    return Stop();
  });
  return stopped ? paradox::Status::OK() : s;
}

}  // namespace

std::vector<Column> PlanColumns(const paradox::Table& table, const ColumnOptions& options) {
  const auto& fields = table.fields();
  std::set<std::string> taken;
  for (const auto& f : fields) taken.insert(AsciiLower(f.name));
  std::vector<Column> columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    const ColumnType type = TypeOf(fields[i].type);
    if (!options.blobs && (fields[i].is_blob() || type == ColumnType::kBlob)) continue;
    columns.push_back({fields[i].name, type, static_cast<int>(i), false});
    if (fields[i].type == FieldType::kFmtMemo && options.blobs) {
      std::string name = fields[i].name + "_raw";
      for (int n = 2; taken.count(AsciiLower(name)) > 0; ++n) name = fields[i].name + "_raw" + std::to_string(n);
      taken.insert(AsciiLower(name));
      columns.push_back({name, ColumnType::kBlob, static_cast<int>(i), true});
    }
  }
  return columns;
}

RowReader::RowReader(const paradox::Table& table, const ColumnOptions& options)
    : table_(table),
      options_(options),
      columns_(PlanColumns(table, options)),
      values_(columns_.size()),
      bytes_(columns_.size()),
      text_(columns_.size()),
      stretches_(columns_.size()),
      record_size_(table.info().record_size) {}

int RowReader::Read(std::string_view record, uint64_t index, ExportObserver* observer) {
  record_ = record;
  int failed = 0;
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A formatted memo's second column takes the bytes its first one read,
    // or streams the same value whole.
    if (columns_[c].stored_bytes) {
      ColumnValue& out = values_[c];
      out.kind = blob_read_ ? ColumnValue::Kind::kBytes : ColumnValue::Kind::kNull;
      out.bytes = bytes_[c - 1];
      out.streamed = blob_read_ && streamed_length_ > 0;
      out.size = streamed_length_;
      if (out.streamed) out.bytes = {};
      stretches_[c] = {0, streamed_length_, false};
      continue;
    }
    blob_read_ = false;
    streamed_length_ = 0;
    paradox::Status s = ReadValue(record, c);
    if (!s.ok()) {
      ++failed;
      values_[c].kind = ColumnValue::Kind::kNull;
      values_[c].streamed = false;
      if (observer != nullptr) observer->ValueFailed(index + 1, columns_[c].name, s.message());
    }
  }
  return failed;
}

paradox::Status RowReader::ReadValue(std::string_view record, size_t c) {
  using Kind = ColumnValue::Kind;
  const int field = columns_[c].field;
  const paradox::Field& place = table_.fields()[field];
  ColumnValue& out = values_[c];
  out.kind = Kind::kNull;
  out.bytes = {};
  out.streamed = false;
  std::string& text = text_[c];
  text.clear();
  // The fields' places hold only for a record of the table's size; the
  // table explains any other.
  paradox::Status s = record.size() == record_size_
                          ? paradox::DecodeField(place, record.substr(place.offset, place.width), &view_)
                          : table_.DecodeValue(record, field, &view_);
  if (!s.ok()) return s;
  using ViewKind = paradox::Value::Kind;
  switch (view_.kind) {
    case ViewKind::kNull: break;
    case ViewKind::kText:
      out.kind = Kind::kPageText;
      out.bytes = view_.bytes;
      break;
    case ViewKind::kInteger:
      out.kind = Kind::kInteger;
      out.integer = view_.integer;
      break;
    case ViewKind::kFloat:
      out.kind = Kind::kReal;
      out.real = view_.real;
      break;
    case ViewKind::kBool:
      out.kind = Kind::kBool;
      out.boolean = view_.boolean;
      break;
    case ViewKind::kDate:
      text = FormatDate(view_.integer);
      out.kind = Kind::kText;
      break;
    case ViewKind::kTime:
      if (auto formatted = FormatTime(view_.integer)) {
        text = *formatted;
        out.kind = Kind::kText;
      } else {
        out.kind = Kind::kInteger;
        out.integer = view_.integer;
      }
      break;
    case ViewKind::kTimestamp:
      if (auto formatted = FormatTimestamp(view_.real)) {
        text = *formatted;
        out.kind = Kind::kText;
      } else {
        out.kind = Kind::kReal;
        out.real = view_.real;
      }
      break;
    case ViewKind::kBcd:
      // Its digits lie in view_, which the next value reuses.
      text.assign(view_.bytes);
      out.kind = Kind::kText;
      break;
    case ViewKind::kBytes:
      out.kind = Kind::kBytes;
      out.bytes = view_.bytes;
      break;
    case ViewKind::kBlob:
      if (static_cast<uint64_t>(view_.integer) > kHeldValue)
        return PlanStreamedValue(record, c, static_cast<uint64_t>(view_.integer));
      return ReadBlobValue(record, c);
  }
  if (out.kind == Kind::kText) out.bytes = text;
  return paradox::Status::OK();
}

paradox::Status RowReader::ReadBlobValue(std::string_view record, size_t c) {
  using Kind = ColumnValue::Kind;
  const int field = columns_[c].field;
  std::string& bytes = bytes_[c];
  paradox::Status s = table_.ReadBlob(record, field, &bytes);
  if (!s.ok()) return s;
  blob_read_ = true;
  ColumnValue& out = values_[c];
  std::string& text = text_[c];
  switch (table_.fields()[field].type) {
    case FieldType::kMemo:
      out.kind = Kind::kPageText;
      out.bytes = bytes;
      break;
    case FieldType::kFmtMemo:
      // NULL when its structure is not understood; its second column
      // takes `bytes` either way.
      if (paradox::FormattedMemoPlainText(bytes, &text)) {
        out.kind = Kind::kPageText;
        out.bytes = text;
      }
      break;
    case FieldType::kGraphic:
      out.kind = Kind::kBytes;
      out.bytes = bytes;
      if (options_.picture && paradox::HasGraphicHeader(bytes, bytes.size(), paradox::kGraphicTypeBitmap))
        out.bytes.remove_prefix(paradox::kGraphicHeaderSize);
      break;
    default:
      out.kind = Kind::kBytes;
      out.bytes = bytes;
  }
  return paradox::Status::OK();
}

paradox::Status RowReader::PlanStreamedValue(std::string_view record, size_t c, uint64_t length) {
  using Kind = ColumnValue::Kind;
  const int field = columns_[c].field;
  std::string& start = bytes_[c];
  paradox::Status s = FirstBytes(table_, record, field, kStartBytes, &start);
  if (!s.ok()) return s;
  blob_read_ = true;
  streamed_length_ = length;
  ColumnValue& out = values_[c];
  Stretch& stretch = stretches_[c];
  stretch = {0, length, false};
  out.kind = Kind::kBytes;
  out.streamed = true;
  switch (table_.fields()[field].type) {
    case FieldType::kMemo: out.kind = Kind::kPageText; break;
    case FieldType::kFmtMemo:
      // As ReadBlobValue: NULL when the structure is not understood.
      if (paradox::FormattedMemoTextPlace(start, length, &stretch.skip, &stretch.length)) {
        stretch.to_nul = true;
        out.kind = Kind::kPageText;
      } else {
        out.kind = Kind::kNull;
        out.streamed = false;
      }
      break;
    case FieldType::kGraphic:
      if (options_.picture && paradox::HasGraphicHeader(start, length, paradox::kGraphicTypeBitmap)) {
        stretch.skip = paradox::kGraphicHeaderSize;
        stretch.length = length - paradox::kGraphicHeaderSize;
      }
      break;
    default: break;
  }
  out.size = stretch.length;
  return paradox::Status::OK();
}

paradox::Status RowReader::ReadPieces(size_t c, const paradox::ValueSink& sink) const {
  const Stretch& stretch = stretches_[c];
  uint64_t at = 0;  // of the stored value, handed over so far
  uint64_t left = stretch.length;
  if (left == 0) return paradox::Status::OK();
  paradox::Status failure;
  paradox::Status s = table_.ReadBlobTo(record_, columns_[c].field, [&](std::string_view piece) {
    const uint64_t piece_at = at;
    at += piece.size();
    if (stretch.skip > piece_at)
      piece.remove_prefix(static_cast<size_t>(std::min<uint64_t>(stretch.skip - piece_at, piece.size())));
    if (piece.size() > left) piece = piece.substr(0, static_cast<size_t>(left));
    if (stretch.to_nul) {
      const size_t nul = piece.find('\0');
      if (nul != std::string_view::npos) {
        piece = piece.substr(0, nul);
        left = piece.size();
      }
    }
    left -= piece.size();
    if (!piece.empty()) failure = sink(piece);
    if (!failure.ok()) return failure;
    return left == 0 ? Stop() : paradox::Status::OK();
  });
  if (!failure.ok()) return failure;
  if (left == 0) return paradox::Status::OK();
  if (!s.ok()) return s;
  // The record promised more: a writer that made room for it must not be
  // left with part of it.
  return paradox::Status::Corruption("the value ends " + std::to_string(left) + " bytes before its record says");
}

paradox::Status ExportRows(const paradox::Table& table, RowReader* reader, ExportObserver* observer,
                           ExportSummary* summary,
                           const std::function<paradox::Status(const std::vector<ColumnValue>&)>& write_row) {
  const uint64_t total = table.record_count();
  paradox::Status failure;
  paradox::Status s = ScanRecords(table, [&](uint64_t index, std::string_view record) {
    if (observer != nullptr && index % kProgressEvery == 0 && !observer->Progress(index, total)) {
      summary->cancelled = true;
      return false;
    }
    summary->failed_values += static_cast<uint64_t>(reader->Read(record, index, observer));
    failure = write_row(reader->values());
    if (!failure.ok()) return false;
    ++summary->records;
    return true;
  });
  if (!s.ok()) return s;
  if (!failure.ok()) return failure;
  if (!summary->cancelled && observer != nullptr && !observer->Progress(total, total)) summary->cancelled = true;
  return paradox::Status::OK();
}

}  // namespace tableexport
