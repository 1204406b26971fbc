#include "export/csv_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "export/base64.h"
#include "export/columns.h"
#include "export/csv_text.h"
#include "export/output_buffer.h"
#include "paradox/status_util.h"

namespace tableexport {

namespace {

// Bytes gathered before each write to the sink.
constexpr size_t kFlushAt = 1 << 20;
// A long value goes out in pieces of this many of its bytes, whole base64
// groups of three, so that it is never held twice.
constexpr size_t kPiece = 3 << 16;

char* WriteNumber(char* w, double value) {
  if (std::isnan(value)) {
    std::memcpy(w, "NaN", 3);
    return w + 3;
  }
  if (std::isinf(value)) {
    const std::string_view text = value > 0 ? "Infinity" : "-Infinity";
    std::memcpy(w, text.data(), text.size());
    return w + text.size();
  }
  if (value == 0) value = 0;  // no "-0"
  return std::to_chars(w, w + 32, value).ptr;
}

// Rows gathered in a buffer and written to the sink about a megabyte at a
// time.
class CsvWriter {
 public:
  CsvWriter(const paradox::Table& table, const RowReader& reader, ByteSink* sink)
      : reader_(reader), sink_(sink), out_(kFlushAt + CsvText::Room(kPiece)), text_(table.code_page()) {}

  void AppendHeader(const std::vector<Column>& columns) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) out_.Append(",");
      AppendText(columns[c].name);
    }
    out_.Append("\r\n");
  }

  // The row of record `number` (1-based, named in errors).
  paradox::Status AppendRow(const std::vector<ColumnValue>& values, uint64_t number) {
    for (size_t c = 0; c < values.size(); ++c) {
      if (c > 0) out_.Append(",");
      paradox::Status s = values[c].streamed ? AppendStreamed(c, values[c], number) : AppendValue(values[c]);
      if (!s.ok()) return s;
    }
    out_.Append("\r\n");
    return out_.size() < kFlushAt ? paradox::Status::OK() : Flush();
  }

  paradox::Status Flush() {
    if (out_.size() == 0) return paradox::Status::OK();
    paradox::Status s = sink_->Write(out_.view());
    out_.Clear();
    return s;
  }

 private:
  paradox::Status AppendValue(const ColumnValue& v) {
    using Kind = ColumnValue::Kind;
    switch (v.kind) {
      case Kind::kNull: break;
      case Kind::kInteger: {
        char* w = out_.Room(24);
        out_.Commit(std::to_chars(w, w + 24, v.integer).ptr);
        break;
      }
      case Kind::kReal: {
        char* w = out_.Room(32);
        out_.Commit(WriteNumber(w, v.real));
        break;
      }
      case Kind::kBool: out_.Append(v.boolean ? "true" : "false"); break;
      case Kind::kText: AppendText(v.bytes); break;
      case Kind::kPageText: return AppendPageText(v.bytes);
      case Kind::kBytes: return AppendBase64(v.bytes);
    }
    return paradox::Status::OK();
  }

  // UTF-8 text: dates, times, BCD digits and the header's names.
  void AppendText(std::string_view text) {
    if (!CsvNeedsQuotes(text)) return out_.Append(text);
    quoted_.clear();
    AppendCsvField(&quoted_, text);
    out_.Append(quoted_);
  }

  paradox::Status AppendPageText(std::string_view bytes) {
    const bool quoted = text_.NeedsQuotes(bytes);
    if (quoted) out_.Append("\"");
    paradox::Status s = AppendPageTextPiece(bytes, quoted);
    if (s.ok() && quoted) out_.Append("\"");
    return s;
  }

  paradox::Status AppendPageTextPiece(std::string_view bytes, bool quoted) {
    do {
      const std::string_view piece = bytes.substr(0, kPiece);
      bytes.remove_prefix(piece.size());
      out_.Commit(text_.Write(out_.Room(CsvText::Room(piece.size())), piece, quoted));
      paradox::Status s = FlushWhenFull();
      if (!s.ok()) return s;
    } while (!bytes.empty());
    return paradox::Status::OK();
  }

  paradox::Status AppendBase64(std::string_view bytes) {
    Base64Pieces base64;
    paradox::Status s = AppendBase64Piece(&base64, bytes);
    if (s.ok()) out_.Commit(base64.Finish(out_.Room(Base64Pieces::Room(0))));
    return s;
  }

  paradox::Status AppendBase64Piece(Base64Pieces* base64, std::string_view bytes) {
    while (!bytes.empty()) {
      const std::string_view piece = bytes.substr(0, kPiece);
      bytes.remove_prefix(piece.size());
      out_.Commit(base64->Write(out_.Room(Base64Pieces::Room(piece.size())), piece));
      paradox::Status s = FlushWhenFull();
      if (!s.ok()) return s;
    }
    return paradox::Status::OK();
  }

  // Column `c`'s value, read from the table a piece at a time. Text is read
  // twice: whether it needs quotes depends on all of it. Once some of it is
  // out, a failed read cannot leave the value empty: it fails the export.
  paradox::Status AppendStreamed(size_t c, const ColumnValue& v, uint64_t number) {
    paradox::Status written;  // the sink's failure, kept apart from the table's
    paradox::Status s;
    if (v.kind == ColumnValue::Kind::kBytes) {
      Base64Pieces base64;
      s = reader_.ReadPieces(c, [&](std::string_view piece) { return written = AppendBase64Piece(&base64, piece); });
      if (s.ok()) out_.Commit(base64.Finish(out_.Room(Base64Pieces::Room(0))));
    } else {
      bool quoted = false, empty = true;
      s = reader_.ReadPieces(c, [&](std::string_view piece) {
        empty = false;
        quoted = text_.NeedsQuotes(piece);
        // The first special character settles it: the rest need not be read.
        return quoted ? paradox::Status::InvalidArgument("quoted") : paradox::Status::OK();
      });
      if (quoted) s = paradox::Status::OK();
      quoted |= empty;
      if (s.ok() && quoted) out_.Append("\"");
      if (s.ok())
        s = reader_.ReadPieces(c, [&](std::string_view piece) { return written = AppendPageTextPiece(piece, quoted); });
      if (s.ok() && quoted) out_.Append("\"");
    }
    if (s.ok() || !written.ok()) return s;
    return paradox::Annotate(s, "record " + std::to_string(number) + ", field " + reader_.columns()[c].name + ": ");
  }

  paradox::Status FlushWhenFull() { return out_.size() < kFlushAt ? paradox::Status::OK() : Flush(); }

  const RowReader& reader_;
  ByteSink* sink_;
  OutputBuffer out_;
  const CsvText text_;
  std::string quoted_;
};

}  // namespace

paradox::Status ExportToCsv(const paradox::Table& table, ByteSink* sink, const CsvExportOptions& options,
                            ExportObserver* observer, ExportSummary* summary) {
  *summary = ExportSummary();
  ColumnOptions column_options;
  column_options.blobs = options.blobs;
  column_options.picture = options.picture;
  RowReader reader(table, column_options);
  CsvWriter writer(table, reader, sink);
  writer.AppendHeader(reader.columns());
  paradox::Status s = ExportRows(table, &reader, observer, summary,
                                 [&](const std::vector<ColumnValue>& values) {
    return writer.AppendRow(values, summary->records + 1);
  });
  if (s.ok() && !summary->cancelled) s = writer.Flush();
  return s;
}

}  // namespace tableexport
