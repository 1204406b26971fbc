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
#include "paradox/status_util.h"
#include "paradox/table_password.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/json.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

namespace {

bool IsProtected(const std::string& path, uint16_t code_page) {
  paradox::TableInfo info;
  std::vector<paradox::Field> fields;
  paradox::OpenOptions options;
  options.code_page = code_page;
  return paradox::Table::Describe(path, options, &info, &fields).ok() && info.encrypted;
}

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

void PrintLines(const paradox::RepairReport& r, bool dry_run) {
  for (const std::string& p : r.problems) std::printf("damage: %s\n", p.c_str());
  if (r.problems.empty()) {
    std::printf("no damage found; nothing was changed\n");
    return;
  }
  std::printf("records in the header: %llu\n", static_cast<unsigned long long>(r.header_records));
  std::printf("records salvaged from the chain: %llu\n", static_cast<unsigned long long>(r.chain_records));
  if (!r.chain_break.empty()) std::printf("the chain stopped early: %s\n", r.chain_break.c_str());
  std::printf("records salvaged from %s: %llu\n", Count(r.orphan_blocks, "cut-off block", "cut-off blocks").c_str(),
              static_cast<unsigned long long>(r.orphan_records));
  std::printf("records put aside: %llu (%llu for a key another record has)\n",
              static_cast<unsigned long long>(r.set_aside), static_cast<unsigned long long>(r.duplicates));
  std::printf("free blocks left deleted: %u\n", r.free_blocks);
  for (const paradox::LostRecords& l : r.lost)
    std::printf("lost: %s in block %u: %s\n", Count(l.records, "record", "records").c_str(), l.block,
                l.reason.c_str());
  if (r.unaccounted > 0)
    std::printf(r.blocks_missing ? "lost: %s the header counts, in blocks past the end of the file\n"
                                 : "not found: %s the header counts (its count may be what is wrong)\n",
                Count(r.unaccounted, "record", "records").c_str());
  auto values = [](const char* where, const paradox::ValueCounts& v) {
    std::printf("BLOB values %s: %llu kept, %llu shortened, %llu lost\n", where,
                static_cast<unsigned long long>(v.kept), static_cast<unsigned long long>(v.shortened),
                static_cast<unsigned long long>(v.lost));
  };
  values("of the table", r.table_values);
  if (r.set_aside > 0) values("of the records put aside", r.aside_values);
  for (const paradox::ValueCounts* v : {&r.table_values, &r.aside_values}) {
    for (const paradox::ValueLoss& l : v->losses)
      std::printf("value %s: record %llu%s, field %s: %llu of %llu bytes kept: %s\n",
                  l.kept > 0 ? "shortened" : "lost", static_cast<unsigned long long>(l.record),
                  l.aside ? " put aside" : "", l.field.c_str(), static_cast<unsigned long long>(l.kept),
                  static_cast<unsigned long long>(l.length), l.reason.c_str());
    const uint64_t listed = v->losses.size();
    if (v->shortened + v->lost > listed)
      std::printf("(and %llu more values not listed)\n",
                  static_cast<unsigned long long>(v->shortened + v->lost - listed));
  }
  for (const std::string& i : r.indexes_rebuilt) std::printf("index rebuilt: %s\n", i.c_str());
  for (const std::string& i : r.indexes_left_out) std::printf("index left out: %s\n", i.c_str());
  if (dry_run) {
    std::printf("dry run: nothing was written\n");
    return;
  }
  if (!r.side_table.empty()) std::printf("records put aside are in %s\n", r.side_table.c_str());
  if (!r.value_folder.empty())
    std::printf("%s no record uses written into %s\n",
                Count(r.value_files.size(), "BLOB value", "BLOB values").c_str(), r.value_folder.c_str());
  if (!r.damaged_folder.empty()) std::printf("the damaged files are kept in %s\n", r.damaged_folder.c_str());
}

void AppendField(std::string* out, const char* name) {
  if (out->back() != '{') out->push_back(',');
  AppendJsonString(out, name);
  out->push_back(':');
}

std::string JsonReport(const paradox::RepairReport& r, bool dry_run) {
  std::string out = "{";
  auto number = [&](const char* name, uint64_t n) {
    AppendField(&out, name);
    AppendJsonNumber(&out, static_cast<int64_t>(n));
  };
  auto text = [&](const char* name, const std::string& s) {
    AppendField(&out, name);
    AppendJsonString(&out, s);
  };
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
      options.like = inv.args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 1) throw UsageError(operands.empty() ? "TABLE is needed" : "too many operands");
  const std::string& path = operands[0];
  options.code_page = CodePageOrThrow(inv);
  if (IsProtected(path, options.code_page))
    options.password = TablePasswordOrThrow(path, inv, "Table " + paradox::TableNameOf(path) +
                                                           " is protected by a password");
  paradox::RepairReport report;
  paradox::Status s = paradox::RepairTable(path, options, nullptr, &report);
  if (!s.ok()) throw ToolError(s.message());
  if (json) std::fputs(JsonReport(report, options.dry_run).c_str(), stdout);
  else PrintLines(report, options.dry_run);
  return report.NothingLost() ? kExitOk : kExitError;
}

}  // namespace pdxtool
