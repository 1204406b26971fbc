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
      record_size_(table.info().record_size) {}

int RowReader::Read(std::string_view record, uint64_t index, ExportObserver* observer) {
  int failed = 0;
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A formatted memo's second column takes the bytes its first one read.
    if (columns_[c].stored_bytes) {
      values_[c].kind = blob_read_ ? ColumnValue::Kind::kBytes : ColumnValue::Kind::kNull;
      values_[c].bytes = bytes_[c - 1];
      continue;
    }
    blob_read_ = false;
    paradox::Status s = ReadValue(record, c);
    if (!s.ok()) {
      ++failed;
      values_[c].kind = ColumnValue::Kind::kNull;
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
    case ViewKind::kBlob: return ReadBlobValue(record, c);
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
