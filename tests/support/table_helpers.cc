#include "tests/support/table_helpers.h"

#include <cmath>
#include <cstdio>

namespace testing_support {

paradox::Status OpenTable(const std::string& path, std::unique_ptr<paradox::Table>* table,
                          uint16_t code_page) {
  paradox::OpenOptions options;
  options.code_page = code_page;
  return paradox::Table::Open(path, options, table);
}

std::string DayToDate(int64_t day) {
  // Civil-from-days (proleptic Gregorian) with 0001-01-01 as day 1.
  int64_t z = day - 1 + 719468 - 719162;  // shift to days since 1970-01-01, then 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[72];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                static_cast<long long>(m), static_cast<long long>(d));
  return buf;
}

namespace {
std::string TimeOfDay(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return buf;
}
}  // namespace

std::string Describe(const paradox::Table& table, const paradox::Value& v) {
  using K = paradox::Value::Kind;
  char buf[64];
  switch (v.kind) {
    case K::kNull: return "NULL";
    case K::kText: return "text:" + table.code_page().ToUtf8(v.bytes);
    case K::kInteger: return "int:" + std::to_string(v.integer);
    case K::kFloat:
      std::snprintf(buf, sizeof buf, "float:%.10g", v.real);
      return buf;
    case K::kBool: return v.boolean ? "bool:true" : "bool:false";
    case K::kDate: return "date:" + DayToDate(v.integer);
    case K::kTime: return "time:" + TimeOfDay(v.integer);
    case K::kTimestamp: {
      const int64_t ms = static_cast<int64_t>(std::llround(v.real));
      int64_t day = ms / 86400000, rest = ms % 86400000;
      if (rest < 0) {
        rest += 86400000;
        --day;
      }
      return "ts:" + DayToDate(day) + " " + TimeOfDay(rest);
    }
    case K::kBcd: return "bcd:" + v.bytes;
    case K::kBytes: return "bytes:" + Hex(v.bytes);
    case K::kBlob: return "blob:" + std::to_string(v.integer);
  }
  return "?";
}

std::string Hex(std::string_view bytes, size_t n) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    if (!out.empty()) out.push_back(' ');
    out += buf;
  }
  return out;
}

}  // namespace testing_support
