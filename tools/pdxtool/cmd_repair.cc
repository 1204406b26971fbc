// pdxtool repair TABLE [--like OTHER.DB] [--dry-run] [--json]: salvages a
// damaged table's records into a repaired table (paradox/repair.h) and
// reports what was kept, put aside and lost: as lines to read, or as one
// JSON object. Exit 0 when nothing was lost, 1 when something was or a
// step failed, 2 for a malformed command line.
#include <cstdio>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "paradox/repair.h"
#include "paradox/repair_report_lines.h"
#include "paradox/status_util.h"
#include "paradox/table_password.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

namespace {

// A table whose header cannot be described counts as not protected, so a badly damaged one goes on
// to RepairTable without a password instead of stopping here.
bool IsProtected(const std::string& path, uint16_t code_page) {
  paradox::TableInfo info;
  std::vector<paradox::Field> fields;
  paradox::OpenOptions options;
  options.code_page = code_page;
  return paradox::Table::Describe(path, options, &info, &fields).ok() && info.encrypted;
}

void PrintLines(const paradox::RepairReport& r, bool dry_run) {
  // Each line is passed as an argument, not as the format, so a percent sign in it prints as it
  // stands.
  for (const std::string& line : paradox::RepairReportLines(r, dry_run)) std::printf("%s\n", line.c_str());
}

// Decides on the comma from the last character: right after an opening brace there is none, after
// a finished value there is one. `out` must not be empty and must end inside an open object. From
// "{" the name damage gives {"damage": and the name after that list's closing bracket starts with
// a comma.
void AppendField(std::string* out, const char* name) {
  if (out->back() != '{') out->push_back(',');
  AppendJsonString(out, name);
  out->push_back(':');
}

std::string JsonReport(const paradox::RepairReport& r, bool dry_run) {
  std::string out = "{";
  // The cast picks the int64_t overload of AppendJsonNumber; a bare uint64_t would be ambiguous
  // between that one and the double.
  auto number = [&](const char* name, uint64_t n) {
    AppendField(&out, name);
    AppendJsonNumber(&out, static_cast<int64_t>(n));
  };
  auto text = [&](const char* name, const std::string& s) {
    AppendField(&out, name);
    AppendJsonString(&out, s);
  };
  // An empty vector still writes its name with [], so the key is present in every report.
  auto list = [&](const char* name, const std::vector<std::string>& items) {
    AppendField(&out, name);
    out.push_back('[');
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out.push_back(',');
      AppendJsonString(&out, items[i]);
    }
    out.push_back(']');
  };
  list("damage", r.problems);
  AppendField(&out, "dry_run");
  out += dry_run ? "true" : "false";
  AppendField(&out, "changed");
  out += r.changed ? "true" : "false";
  AppendField(&out, "fields_from_like");
  out += r.header_from_like ? "true" : "false";
  number("header_records", r.header_records);
  number("chain_records", r.chain_records);
  number("orphan_blocks", r.orphan_blocks);
  number("orphan_records", r.orphan_records);
  number("set_aside", r.set_aside);
  number("duplicate_keys", r.duplicates);
  number("free_blocks", r.free_blocks);
  text("chain_break", r.chain_break);
  AppendField(&out, "lost");
  out.push_back('[');
  for (size_t i = 0; i < r.lost.size(); ++i) {
    if (i > 0) out.push_back(',');
    // The members of an entry carry their own commas and bypass AppendField: block 7 with 3
    // records starts {"block":7,"records":3,"reason":
    out += "{\"block\":";
    AppendJsonNumber(&out, static_cast<int64_t>(r.lost[i].block));
    out += ",\"records\":";
    AppendJsonNumber(&out, static_cast<int64_t>(r.lost[i].records));
    out += ",\"reason\":";
    AppendJsonString(&out, r.lost[i].reason);
    out.push_back('}');
  }
  out.push_back(']');
  number("unaccounted", r.unaccounted);
  AppendField(&out, "blocks_missing");
  out += r.blocks_missing ? "true" : "false";
  number("lost_records", r.lost_records());
  // Writes one nested object: three counts, then the losses array, which stays as [] when there
  // are none.
  auto values = [&](const char* name, const paradox::ValueCounts& v) {
    AppendField(&out, name);
    out += "{\"kept\":";
    AppendJsonNumber(&out, static_cast<int64_t>(v.kept));
    out += ",\"shortened\":";
    AppendJsonNumber(&out, static_cast<int64_t>(v.shortened));
    out += ",\"lost\":";
    AppendJsonNumber(&out, static_cast<int64_t>(v.lost));
    out += ",\"losses\":[";
    for (size_t i = 0; i < v.losses.size(); ++i) {
      const paradox::ValueLoss& l = v.losses[i];
      if (i > 0) out.push_back(',');
      out += "{\"record\":";
      AppendJsonNumber(&out, static_cast<int64_t>(l.record));
      out += ",\"field\":";
      AppendJsonString(&out, l.field);
      out += ",\"length\":";
      AppendJsonNumber(&out, static_cast<int64_t>(l.length));
      out += ",\"kept\":";
      AppendJsonNumber(&out, static_cast<int64_t>(l.kept));
      out += ",\"reason\":";
      AppendJsonString(&out, l.reason);
      out.push_back('}');
    }
    out += "]}";
  };
  values("table_values", r.table_values);
  values("aside_values", r.aside_values);
  text("value_folder", r.value_folder);
  list("value_files", r.value_files);
  list("indexes_rebuilt", r.indexes_rebuilt);
  list("indexes_left_out", r.indexes_left_out);
  text("side_table", r.side_table);
  text("damaged_folder", r.damaged_folder);
  out += "}\n";
  return out;
}

}  // namespace

int RunRepair(const Invocation& inv) {
  paradox::RepairOptions options;
  bool json = false;
  std::vector<std::string> operands;
  for (size_t i = 0; i < inv.args.size(); ++i) {
    const std::string& a = inv.args[i];
    if (a == "--dry-run") options.dry_run = true;
    else if (a == "--json") json = true;
    else if (a == "--like") {
      if (i + 1 >= inv.args.size()) throw UsageError("--like needs a table");
      // Moving `i` on consumes the table name, so it is not taken for an operand or an option.
      // With "A.DB --like B.DB" only A.DB reaches `operands`. A repeated --like keeps the last
      // name.
      options.like = inv.args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" passes the length test above and counts as an operand.
      throw UsageError("unknown option " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 1) throw UsageError(operands.empty() ? "TABLE is needed" : "too many operands");
  const std::string& path = operands[0];
  // Needed before the protection check, since both that check and the repair read the table with
  // this code page.
  options.code_page = CodePageOrThrow(inv);
  if (IsProtected(path, options.code_page))
    options.password = TablePasswordOrThrow(path, inv, "Table " + paradox::TableNameOf(path) +
                                                           " is protected by a password");
  paradox::RepairReport report;
  paradox::Status s = paradox::RepairTable(path, options, nullptr, &report);
  // A failed repair throws before anything is printed, so standard output never holds a report of
  // it.
  if (!s.ok()) throw ToolError(s.message());
  if (json) std::fputs(JsonReport(report, options.dry_run).c_str(), stdout);
  else PrintLines(report, options.dry_run);
  // The report is already out at this point, so exit code 1 can come with a complete report, in a
  // dry run as well.
  return report.NothingLost() ? kExitOk : kExitError;
}

}  // namespace pdxtool
