// pdxtool export TABLE OUT [--table NAME] [--replace] [--picture] [--no-blobs]:
// the whole table into an SQLite database (OUT created when missing, one
// transaction) or, when OUT ends in .csv, a CSV file written whole or not
// at all. Values that cannot be read are named on standard error, written
// empty, and make the exit status 1.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "export/csv_export.h"
#include "export/sqlite_export.h"
#include "paradox/file.h"
#include "paradox/secondary_index.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/save_file.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {
namespace {

// Names each unreadable value, and on a terminal keeps one line showing
// how far the export has come.
class ConsoleObserver : public tableexport::ExportObserver {
 public:
  ConsoleObserver() : terminal_(isatty(STDERR_FILENO) == 1) {}
  ~ConsoleObserver() override { ClearLine(); }

  bool Progress(uint64_t done, uint64_t total) override {
    if (!terminal_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && done < total && now - last_ < std::chrono::milliseconds(200)) return true;
    last_ = now;
    shown_ = true;
    std::fprintf(stderr, "\rexporting: %llu of %llu records (%d%%)", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total), total == 0 ? 100 : static_cast<int>(done * 100 / total));
    std::fflush(stderr);
    return true;
  }
  void ValueFailed(uint64_t record_number, const std::string& field, const std::string& message) override {
    ClearLine();
    std::fprintf(stderr, "pdxtool: record %llu, field %s: %s (written empty)\n",
                 static_cast<unsigned long long>(record_number), field.c_str(), message.c_str());
  }
  void ClearLine() {
    if (!shown_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
  }

 private:
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

bool EndsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".csv";
}

}  // namespace

int RunExport(const Invocation& inv) {
  std::string path, out, table_name;
  bool replace = false, picture = false, no_blobs = false;
  for (size_t i = 0; i < inv.args.size(); ++i) {
    const std::string& arg = inv.args[i];
    if (arg == "--table") {
      if (i + 1 >= inv.args.size() || inv.args[i + 1].empty()) throw UsageError("--table needs a name");
      table_name = inv.args[++i];
    } else if (arg == "--replace") {
      replace = true;
    } else if (arg == "--picture") {
      picture = true;
    } else if (arg == "--no-blobs") {
      no_blobs = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else if (path.empty()) {
      path = arg;
    } else if (out.empty()) {
      out = arg;
    } else {
      throw UsageError("too many operands");
    }
  }
  if (path.empty()) throw UsageError("TABLE is missing");
  if (out.empty()) throw UsageError("OUT is missing");
  const bool csv = EndsWithCsv(out);
  if (csv && (replace || !table_name.empty()))
    throw UsageError("--table and --replace are for SQLite databases; a CSV file is written whole");
  if (!csv && no_blobs) throw UsageError("--no-blobs is for CSV files; SQLite keeps BLOBs as they are");

  auto table = OpenTableOrThrow(path, inv);
  ConsoleObserver observer;
  tableexport::ExportSummary summary;
  paradox::Status s;
  int problems = 0;
  if (csv) {
    tableexport::CsvExportOptions options;
    options.blobs = !no_blobs;
    options.picture = picture;
    SaveFile file(out);
    s = file.Open();
    if (s.ok()) s = tableexport::ExportToCsv(*table, &file, options, &observer, &summary);
    if (s.ok()) s = file.Commit();
  } else {
    tableexport::SqliteExportOptions options;
    options.table_name = table_name.empty() ? tableexport::DefaultTableName(path) : table_name;
    options.replace = replace;
    options.picture = picture;
    paradox::Status indexes =
        paradox::DescribeSecondaryIndexes(paradox::FileSystem::Default(), path,
                                          static_cast<uint16_t>(table->fields().size()),
                                          table->info().keyed ? table->info().key_fields : 0, &options.indexes);
    if (!indexes.ok()) {
      options.indexes.clear();
      std::fprintf(stderr, "pdxtool: %s; the table is exported without its secondary indexes\n",
                   indexes.message().c_str());
      ++problems;
    }
    s = tableexport::ExportToSqlite(*table, out, options, &observer, &summary);
    if (summary.name_taken) throw ToolError(s.message() + " (--replace replaces it)");
  }
  observer.ClearLine();
  if (!s.ok()) throw ToolError(s.message());
  if (summary.failed_values > 0)
    throw ToolError(std::to_string(summary.failed_values) +
                    (summary.failed_values == 1 ? " value could not be read and was" : " values could not be read and were") +
                    " written empty");
  return problems > 0 ? kExitError : kExitOk;
}

}  // namespace pdxtool
