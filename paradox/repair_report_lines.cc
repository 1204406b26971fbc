/*
 * Turns a finished RepairReport into printable lines, in a fixed order: damage found, record
 * counts, losses, BLOB values, indexes, then where files were written. Each line is formatted by
 * Lines::Add and collected until Take hands the whole list over. Two early returns shorten the
 * output: a report without problems, and a dry run.
 */
#include "paradox/repair_report_lines.h"

#include <cstdarg>
#include <cstdio>

namespace paradox {

namespace {

std::string Count(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// printf into a line of its own.
class Lines {
 public:
  // The attribute lets the compiler check arguments against the format; the numbers are 2 and 3
  // because the implicit `this` counts as argument 1.
  [[gnu::format(printf, 2, 3)]] void Add(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call below uses up `args`, so the second pass needs its own copy, taken
    // beforehand.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative length, which becomes an empty line rather than a huge
    // size.
    std::string line(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    // The size passed includes the terminating null, which lands on the string's own terminator;
    // without the + 1 the last character would be cut.
    std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> RepairReportLines(const RepairReport& r, bool dry_run) {
  Lines out;
  for (const std::string& p : r.problems) out.Add("damage: %s", p.c_str());
  // This return comes before the dry run test, so a sound table gets the same two-part sentence
  // either way.
  if (r.problems.empty()) {
    out.Add("no damage found; nothing was changed");
    return out.Take();
  }
  // uint64_t is a different type from one platform to another, so values are cast to match %llu in
  // a variadic call.
  out.Add("records in the header: %llu", static_cast<unsigned long long>(r.header_records));
  out.Add("records salvaged from the chain: %llu", static_cast<unsigned long long>(r.chain_records));
  if (!r.chain_break.empty()) out.Add("the chain stopped early: %s", r.chain_break.c_str());
  out.Add("records salvaged from %s: %llu", Count(r.orphan_blocks, "cut-off block", "cut-off blocks").c_str(),
          static_cast<unsigned long long>(r.orphan_records));
  out.Add("records put aside: %llu (%llu for a key another record has)", static_cast<unsigned long long>(r.set_aside),
          static_cast<unsigned long long>(r.duplicates));
  out.Add("free blocks left deleted: %u", r.free_blocks);
  for (const LostRecords& l : r.lost)
    out.Add("lost: %s in block %u: %s", Count(l.records, "record", "records").c_str(), l.block, l.reason.c_str());
  if (r.unaccounted > 0)
    out.Add(r.blocks_missing ? "lost: %s the header counts, in blocks past the end of the file"
                             : "not found: %s the header counts (its count may be what is wrong)",
            Count(r.unaccounted, "record", "records").c_str());
  auto values = [&out](const char* where, const ValueCounts& v) {
    out.Add("BLOB values %s: %llu kept, %llu shortened, %llu lost", where, static_cast<unsigned long long>(v.kept),
            static_cast<unsigned long long>(v.shortened), static_cast<unsigned long long>(v.lost));
  };
  values("of the table", r.table_values);
  if (r.set_aside > 0) values("of the records put aside", r.aside_values);
  for (const ValueCounts* v : {&r.table_values, &r.aside_values}) {
    // A loss with 300 of 1000 bytes kept reads "shortened"; with 0 kept it reads "lost".
    for (const ValueLoss& l : v->losses)
      out.Add("value %s: record %llu%s, field %s: %llu of %llu bytes kept: %s", l.kept > 0 ? "shortened" : "lost",
              static_cast<unsigned long long>(l.record), l.aside ? " put aside" : "", l.field.c_str(),
              static_cast<unsigned long long>(l.kept), static_cast<unsigned long long>(l.length), l.reason.c_str());
    const uint64_t listed = v->losses.size();
    // The list may hold fewer entries than the counts: 30 shortened and 12 lost with 40 listed
    // gives "2 more". Comparing first keeps the unsigned subtraction from wrapping.
    if (v->shortened + v->lost > listed)
      out.Add("(and %llu more values not listed)", static_cast<unsigned long long>(v->shortened + v->lost - listed));
  }
  for (const std::string& i : r.indexes_rebuilt) out.Add("index rebuilt: %s", i.c_str());
  for (const std::string& i : r.indexes_left_out) out.Add("index left out: %s", i.c_str());
  if (dry_run) {
    out.Add("dry run: nothing was written");
    return out.Take();
  }
  if (!r.side_table.empty()) out.Add("records put aside are in %s", r.side_table.c_str());
  if (!r.value_folder.empty())
    out.Add("%s no record uses written into %s", Count(r.value_files.size(), "BLOB value", "BLOB values").c_str(),
            r.value_folder.c_str());
  if (!r.damaged_folder.empty()) out.Add("the damaged files are kept in %s", r.damaged_folder.c_str());
  return out.Take();
}

}  // namespace paradox
