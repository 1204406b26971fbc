#include "export/csv_export.h"

#include <charconv>
#include <cmath>

#include "export/base64.h"
#include "export/columns.h"

namespace tableexport {

namespace {

// Bytes gathered before each write to the sink.
constexpr size_t kFlushAt = 1 << 20;

void AppendField(std::string* out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos && !text.empty()) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendNumber(std::string* out, double value) {
  if (std::isnan(value)) {
    out->append("NaN");
  } else if (std::isinf(value)) {
    out->append(value > 0 ? "Infinity" : "-Infinity");
  } else {
    if (value == 0) value = 0;  // no "-0"
    char buf[32];
    out->append(buf, std::to_chars(buf, buf + sizeof(buf), value).ptr);
  }
}

void AppendCell(std::string* out, const Cell& v) {
  switch (v.kind) {
    case Cell::Kind::kNull: break;
    case Cell::Kind::kInteger: {
      char buf[24];
      out->append(buf, std::to_chars(buf, buf + sizeof(buf), v.integer).ptr);
      break;
    }
    case Cell::Kind::kReal: AppendNumber(out, v.real); break;
    case Cell::Kind::kBool: out->append(v.boolean ? "true" : "false"); break;
    case Cell::Kind::kText: AppendField(out, v.bytes); break;
    case Cell::Kind::kBytes: out->append(Base64Encode(v.bytes)); break;
  }
}

}  // namespace

paradox::Status ExportToCsv(const paradox::Table& table, ByteSink* sink, const CsvExportOptions& options,
                            ExportObserver* observer, ExportSummary* summary) {
  *summary = ExportSummary();
  ColumnOptions column_options;
  column_options.blobs = options.blobs;
  column_options.picture = options.picture;
  RowReader reader(table, column_options);
  std::string out;
  for (size_t c = 0; c < reader.columns().size(); ++c) {
    if (c > 0) out.push_back(',');
    AppendField(&out, reader.columns()[c].name);
  }
  out.append("\r\n");
  paradox::Status s = ExportRows(table, &reader, observer, summary, [&](const std::vector<Cell>& values) {
    for (size_t c = 0; c < values.size(); ++c) {
      if (c > 0) out.push_back(',');
      AppendCell(&out, values[c]);
    }
    out.append("\r\n");
    if (out.size() < kFlushAt) return paradox::Status::OK();
    paradox::Status w = sink->Write(out);
    out.clear();
    return w;
  });
  if (s.ok() && !summary->cancelled && !out.empty()) s = sink->Write(out);
  return s;
}

}  // namespace tableexport
