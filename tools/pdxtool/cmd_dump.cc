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
#include <string>

#include "export/record_scan.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/dump_record.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {
namespace {

// Output is gathered into pieces of about this size, one write each.
constexpr size_t kOutputPiece = 1 << 20;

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
  DumpRecord line(*table, blob_bytes);
  tableexport::OutputBuffer out(kOutputPiece + kOutputPiece / 4);
  int failed_values = 0;
  paradox::Status s = tableexport::ScanRecords(*table, [&](uint64_t, std::string_view record) {
    failed_values += line.Append(&out, record);
    if (out.size() >= kOutputPiece) {
      WriteStdout(out.view());
      out.Clear();
    }
    return true;
  });
  WriteStdout(out.view());
  if (!s.ok()) throw ToolError(s.message());
  if (failed_values > 0)
    throw ToolError(std::to_string(failed_values) + (failed_values == 1 ? " value" : " values") +
                    " could not be read (shown as {\"error\": ...})");
  return kExitOk;
}

}  // namespace pdxtool
