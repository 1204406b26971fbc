#include "export/columns.h"

#include <algorithm>
#include <set>

#include "export/record_scan.h"
#include "paradox/formatted_memo.h"
#include "paradox/graphic_header.h"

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
    : table_(table), options_(options), columns_(PlanColumns(table, options)), values_(columns_.size()) {}

int RowReader::Read(std::string_view record, uint64_t index, ExportObserver* observer) {
  const auto& fields = table_.fields();
  int failed = 0;
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Column& column = columns_[c];
    Cell& out = values_[c];
    // A formatted memo's second column takes the bytes its first one read.
    if (column.stored_bytes) {
      out.kind = cell_.kind;
      out.bytes.swap(cell_.bytes);
      continue;
    }
    const paradox::Field& field = fields[column.field];
    paradox::Status s = ReadCell(table_, record, column.field, &cell_);
    if (!s.ok()) {
      ++failed;
      if (observer != nullptr) observer->ValueFailed(index + 1, field.name, s.message());
    }
    if (cell_.kind != Cell::Kind::kBytes || !field.is_blob()) {
      out.kind = cell_.kind;
      out.integer = cell_.integer;
      out.real = cell_.real;
      out.boolean = cell_.boolean;
      out.bytes.swap(cell_.bytes);
      continue;
    }
    switch (field.type) {
      case FieldType::kMemo:
        out.kind = Cell::Kind::kText;
        out.bytes = table_.code_page().ToUtf8(cell_.bytes);
        break;
      case FieldType::kFmtMemo: {
        std::string plain;
        if (paradox::FormattedMemoPlainText(cell_.bytes, &plain)) {
          out.kind = Cell::Kind::kText;
          out.bytes = table_.code_page().ToUtf8(plain);
        } else {
          out.kind = Cell::Kind::kNull;
        }
        break;  // cell_ keeps the bytes for the next column
      }
      case FieldType::kGraphic:
        out.kind = Cell::Kind::kBytes;
        out.bytes.swap(cell_.bytes);
        if (options_.picture &&
            paradox::HasGraphicHeader(out.bytes, out.bytes.size(), paradox::kGraphicTypeBitmap))
          out.bytes.erase(0, paradox::kGraphicHeaderSize);
        break;
      default:
        out.kind = Cell::Kind::kBytes;
        out.bytes.swap(cell_.bytes);
    }
  }
  return failed;
}

paradox::Status ExportRows(const paradox::Table& table, RowReader* reader, ExportObserver* observer,
                           ExportSummary* summary,
                           const std::function<paradox::Status(const std::vector<Cell>&)>& write_row) {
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
