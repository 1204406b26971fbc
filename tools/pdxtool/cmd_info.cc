// pdxtool info TABLE: the header facts and the field list.
//
// Output is "name: value" lines ("code page guess" only when the text reads
// wrong in the header's code page and right in another), then one tab-separated line per field:
// number (from 1), name, Paradox type, its letter, bytes in the record,
// data-access type name. Tabs because field names contain spaces.
#include <cstdio>
#include <string>
#include <vector>

#include "paradox/codepage_guess.h"
#include "paradox/reported_type_name.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunInfo(const Invocation& inv) {
  if (inv.args.size() != 1) throw UsageError(inv.args.empty() ? "TABLE is missing" : "too many operands");
  paradox::TableInfo info;
  std::vector<paradox::Field> fields;
  uint64_t records = 0;
  uint16_t guess = 0;
  // A protected table's header is plain: its facts need no password, and
  // its record count is the header's.
  paradox::OpenOptions options;
  options.code_page = inv.code_page;
  if (paradox::Table::Describe(inv.args[0], options, &info, &fields).ok() && info.encrypted) {
    records = info.num_records;
  } else {
    auto table = OpenTableOrThrow(inv.args[0], inv);
    info = table->info();
    fields = table->fields();
    records = table->record_count();
    guess = paradox::GuessTableCodePage(*table);
  }

  std::string out;
  auto line = [&out](const std::string& name, const std::string& value) {
    out += name + ": " + value + "\n";
  };
  line("version", info.version);
  std::string cp = std::to_string(info.code_page);
  if (info.used_code_page != info.code_page)
    cp += " (text read as " + std::to_string(info.used_code_page) + ")";
  line("code page", cp);
  if (guess != 0) line("code page guess", std::to_string(guess));
  if (!info.sort_order_name.empty()) line("sort order", info.sort_order_name);
  line("records", std::to_string(records));
  line("block size", std::to_string(info.block_size));
  line("keyed", info.keyed ? "yes" : "no");
  std::string keys = std::to_string(info.key_fields);
  for (size_t i = 0; i < info.key_fields && i < fields.size(); ++i)
    keys += (i == 0 ? " (" : ", ") + fields[i].name;
  if (info.key_fields > 0) keys += ")";
  line("key fields", keys);
  line("encrypted", info.encrypted ? "yes" : "no");
  line("fields", std::to_string(fields.size()));
  for (size_t i = 0; i < fields.size(); ++i) {
    const paradox::Field& f = fields[i];
    out += std::to_string(i + 1) + "\t" + f.name + "\t" + paradox::FieldTypeName(f.type) + "\t" +
           paradox::FieldTypeLetter(f.type) + "\t" + std::to_string(f.width) + "\t" +
           paradox::ReportedTypeName(f.type) + "\n";
  }
  WriteStdout(out);
  return kExitOk;
}

}  // namespace pdxtool
