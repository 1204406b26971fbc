// pdxtool dump TABLE [--blobs]: every record, in record order, as one JSON
// object per line with the field names as keys.
//
// Value forms: text as UTF-8 strings; numbers as JSON numbers; dates
// "YYYY-MM-DD", times "HH:MM:SS[.mmm]", timestamps "YYYY-MM-DDTHH:MM:SS[.mmm]"
// (see calendar.h for day numbers <= 0; a time outside one day is given as
// its number of milliseconds); logical true/false; empty values null; BCD as
// a string of its exact digits ("-1.23") since a double would round it;
// bytes fields as base64 of the full field width; BLOBs as
// {"length": N, "sha256": "..."}, or {"length": N, "base64": "..."} with
// --blobs. A BLOB that cannot be read becomes {"error": "..."}; the dump
// goes on and the exit status is 1.
#include <cstdio>
#include <string>
#include <vector>

#include "export/base64.h"
#include "export/cell.h"
#include "export/record_scan.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/sha256.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {
namespace {

using tableexport::Cell;

// Output is gathered into pieces of about this size, one write each.
constexpr size_t kOutputPiece = 1 << 20;

// Appends one value; returns false when it could not be read.
bool AppendValue(std::string* out, const paradox::Table& table, const std::string& record, int field,
                 bool blob_bytes, Cell* v) {
  paradox::Status s = tableexport::ReadCell(table, record, field, v);
  if (!s.ok()) {
    out->append("{\"error\": ");
    AppendJsonString(out, s.message());
    out->append("}");
    return false;
  }
  switch (v->kind) {
    case Cell::Kind::kNull: out->append("null"); break;
    case Cell::Kind::kText: AppendJsonString(out, v->bytes); break;
    case Cell::Kind::kInteger: AppendJsonNumber(out, v->integer); break;
    case Cell::Kind::kReal: AppendJsonNumber(out, v->real); break;
    case Cell::Kind::kBool: out->append(v->boolean ? "true" : "false"); break;
    case Cell::Kind::kBytes:
      // Base64 and hex digits need no escaping: straight between quotes.
      if (!table.fields()[field].is_blob()) {
        out->push_back('"');
        tableexport::AppendBase64(out, v->bytes);
        out->push_back('"');
        break;
      }
      out->append("{\"length\": ");
      AppendJsonNumber(out, static_cast<int64_t>(v->bytes.size()));
      if (blob_bytes) {
        out->append(", \"base64\": \"");
        tableexport::AppendBase64(out, v->bytes);
      } else {
        out->append(", \"sha256\": \"");
        AppendSha256Hex(out, v->bytes);
      }
      out->append("\"}");
      break;
  }
  return true;
}

}  // namespace

int RunDump(const Invocation& inv) {
  std::string path;
  bool blob_bytes = false;
  for (const std::string& arg : inv.args) {
    if (arg == "--blobs")
      blob_bytes = true;
    else if (!arg.empty() && arg[0] == '-')
      throw UsageError("unknown option " + arg);
    else if (path.empty())
      path = arg;
    else
      throw UsageError("too many operands");
  }
  if (path.empty()) throw UsageError("TABLE is missing");

  auto table = OpenTableOrThrow(path, inv);
  const auto& fields = table->fields();
  // What goes before each value: `{"Name": ` for the first, `, "Name": `
  // for the others.
  std::vector<std::string> keys(fields.size());
  for (size_t f = 0; f < fields.size(); ++f) {
    keys[f] = f == 0 ? "{" : ", ";
    AppendJsonString(&keys[f], fields[f].name);
    keys[f] += ": ";
  }
  std::string out;
  out.reserve(kOutputPiece + kOutputPiece / 4);
  Cell cell;
  int failed_values = 0;
  paradox::Status s = tableexport::ScanRecords(*table, [&](uint64_t, const std::string& record) {
    for (size_t f = 0; f < fields.size(); ++f) {
      out += keys[f];
      if (!AppendValue(&out, *table, record, static_cast<int>(f), blob_bytes, &cell)) ++failed_values;
    }
    out += fields.empty() ? "{}\n" : "}\n";
    if (out.size() >= kOutputPiece) {
      WriteStdout(out);
      out.clear();
    }
    return true;
  });
  WriteStdout(out);
  if (!s.ok()) throw ToolError(s.message());
  if (failed_values > 0)
    throw ToolError(std::to_string(failed_values) + (failed_values == 1 ? " value" : " values") +
                    " could not be read (shown as {\"error\": ...})");
  return kExitOk;
}

}  // namespace pdxtool
