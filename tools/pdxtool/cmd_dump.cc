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
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/pdxtool/base64.h"
#include "tools/pdxtool/calendar.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/sha256.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {
namespace {

void AppendOptionalString(std::string* out, const std::optional<std::string>& text, double fallback) {
  if (text)
    AppendJsonString(out, *text);
  else
    AppendJsonNumber(out, fallback);
}

// Appends one value; returns false when a BLOB failed to read.
bool AppendValue(std::string* out, const paradox::Table& table, const std::string& record, int field,
                 bool blob_bytes) {
  paradox::Value v;
  paradox::Status s = table.DecodeValue(record, field, &v);
  if (!s.ok()) {
    out->append("{\"error\": ");
    AppendJsonString(out, s.message());
    out->append("}");
    return false;
  }
  using Kind = paradox::Value::Kind;
  switch (v.kind) {
    case Kind::kNull: out->append("null"); break;
    case Kind::kText: AppendJsonString(out, table.code_page().ToUtf8(v.bytes)); break;
    case Kind::kInteger: AppendJsonNumber(out, v.integer); break;
    case Kind::kFloat: AppendJsonNumber(out, v.real); break;
    case Kind::kBool: out->append(v.boolean ? "true" : "false"); break;
    case Kind::kDate: AppendJsonString(out, FormatDate(v.integer)); break;
    case Kind::kTime: AppendOptionalString(out, FormatTime(v.integer), static_cast<double>(v.integer)); break;
    case Kind::kTimestamp: AppendOptionalString(out, FormatTimestamp(v.real), v.real); break;
    case Kind::kBcd: AppendJsonString(out, v.bytes); break;
    case Kind::kBytes: AppendJsonString(out, Base64Encode(v.bytes)); break;
    case Kind::kBlob: {
      std::string bytes;
      s = table.ReadBlob(record, field, &bytes);
      if (!s.ok()) {
        out->append("{\"error\": ");
        AppendJsonString(out, s.message());
        out->append("}");
        return false;
      }
      out->append("{\"length\": ");
      AppendJsonNumber(out, static_cast<int64_t>(bytes.size()));
      if (blob_bytes) {
        out->append(", \"base64\": ");
        AppendJsonString(out, Base64Encode(bytes));
      } else {
        out->append(", \"sha256\": ");
        AppendJsonString(out, Sha256Hex(bytes));
      }
      out->append("}");
      break;
    }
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
  const size_t record_size = table->info().record_size;
  // Records come in batches of about 256 KB: one read per data block, and
  // memory that does not grow with the table.
  const uint64_t per_batch = std::max<uint64_t>(1, (256 * 1024) / table->info().record_size);
  std::string batch;
  std::string record;
  std::string line;
  int failed_blobs = 0;
  for (uint64_t first = 0; first < table->record_count(); first += per_batch) {
    const uint64_t n = std::min(per_batch, table->record_count() - first);
    // A batch that fails is read again record by record, so the records
    // before the bad one are still written and the error names it.
    const bool whole = table->ReadRecords(first, n, &batch).ok();
    for (uint64_t i = 0; i < n; ++i) {
      if (whole) {
        record.assign(batch, static_cast<size_t>(i * record_size), record_size);
      } else {
        paradox::Status s = table->ReadRecord(first + i, &record);
        if (!s.ok()) throw ToolError("record " + std::to_string(first + i + 1) + ": " + s.message());
      }
      line = "{";
      for (size_t f = 0; f < fields.size(); ++f) {
        if (f > 0) line += ", ";
        AppendJsonString(&line, fields[f].name);
        line += ": ";
        if (!AppendValue(&line, *table, record, static_cast<int>(f), blob_bytes)) ++failed_blobs;
      }
      line += "}\n";
      WriteStdout(line);
    }
  }
  if (failed_blobs > 0)
    throw ToolError(std::to_string(failed_blobs) + (failed_blobs == 1 ? " value" : " values") +
                    " could not be read (shown as {\"error\": ...})");
  return kExitOk;
}

}  // namespace pdxtool
