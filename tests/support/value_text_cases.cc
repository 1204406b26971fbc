#include "tests/support/value_text_cases.h"

#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"

namespace testing_support {
namespace {

paradox::Value Date(int64_t day) {
  paradox::Value v;
  v.kind = paradox::Value::Kind::kDate;
  v.integer = day;
  return v;
}

paradox::Value Time(int64_t ms) {
  paradox::Value v;
  v.kind = paradox::Value::Kind::kTime;
  v.integer = ms;
  return v;
}

paradox::Value Timestamp(int64_t day, int64_t ms) {
  paradox::Value v;
  v.kind = paradox::Value::Kind::kTimestamp;
  v.real = static_cast<double>(day * 86400000 + ms);
  return v;
}

// Day numbers: 0001-01-01 is day 1.
constexpr int64_t k2023_02_28 = 738579;
constexpr int64_t k2024_02_29 = 738945;

}  // namespace

const std::vector<ValueTextCase>& ValueTextCases() {
  static const std::vector<ValueTextCase> cases = {
      {"day 0", "Day", Date(0), "0000-12-31"},
      {"day -366", "Day", Date(-366), "-0001-12-31"},
      {"day 1", "Day", Date(1), "0001-01-01"},
      {"29 February of a leap year", "Day", Date(k2024_02_29), "2024-02-29"},
      {"the day after 28 February of a common year", "Day", Date(k2023_02_28 + 1), "2023-03-01"},
      {"time 0", "Clock", Time(0), "00:00:00"},
      {"the last millisecond", "Clock", Time(86399999), "23:59:59.999"},
      {"timestamp on day 0", "Moment", Timestamp(0, 0), "0000-12-31T00:00:00"},
      {"timestamp on 29 February", "Moment", Timestamp(k2024_02_29, 45296789), "2024-02-29T12:34:56.789"},
      {"blank BCD", "Amount", paradox::Value(), nullptr},
  };
  return cases;
}

paradox::Status MakeValueTextTable(const std::string& path) {
  using paradox::FieldType;
  paradox::TableSpec spec;
  spec.fields = {{"Day", FieldType::kDate, 0}, {"Clock", FieldType::kTime, 0},
                 {"Moment", FieldType::kTimestamp, 0}, {"Amount", FieldType::kBcd, 2}};
  paradox::Status s = paradox::CreateTable(path, spec);
  if (!s.ok()) return s;
  std::unique_ptr<paradox::Table> table;
  paradox::OpenOptions options;
  options.writable = true;
  s = paradox::Table::Open(path, options, &table);
  if (!s.ok()) return s;
  std::vector<std::vector<paradox::FieldUpdate>> records;
  for (const ValueTextCase& c : ValueTextCases()) {
    std::vector<paradox::FieldUpdate> record;
    if (c.value.kind != paradox::Value::Kind::kNull) {
      int field = 0;
      while (spec.fields[field].name != c.field) ++field;
      paradox::FieldUpdate u{field, {}};
      s = paradox::EncodeField(table->fields()[field], c.value, &u.bytes);
      if (!s.ok()) return s;
      record.push_back(std::move(u));
    }
    records.push_back(std::move(record));
  }
  return table->AppendRecords(records);
}

}  // namespace testing_support
