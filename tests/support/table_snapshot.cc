#include "tests/support/table_snapshot.h"

#include <memory>

#include "paradox/check.h"

namespace testing_support {

TableValues ReadAllValues(const paradox::Table& table) {
  TableValues out;
  for (uint64_t r = 0; r < table.record_count(); ++r) {
    std::string record;
    paradox::Status s = table.ReadRecord(r, &record);
    std::vector<std::string> row;
    for (size_t f = 0; f < table.fields().size(); ++f) {
      const paradox::Field& field = table.fields()[f];
      if (!s.ok()) {
        row.push_back("<error: " + s.message() + ">");
      } else if (field.is_blob()) {
        std::string bytes;
        paradox::Status b = table.ReadBlob(record, static_cast<int>(f), &bytes);
        row.push_back(b.ok() ? bytes : "<error: " + b.message() + ">");
      } else {
        row.push_back(record.substr(field.offset, field.width));
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

TableValues ReadAllValues(const std::string& path, const std::string& password) {
  std::unique_ptr<paradox::Table> table;
  paradox::OpenOptions options;
  options.password = password;
  paradox::Status s = paradox::Table::Open(path, options, &table);
  if (!s.ok()) return {{"<open failed: " + s.message() + ">"}};
  return ReadAllValues(*table);
}

std::vector<std::string> CheckProblems(const std::string& path, const std::string& password) {
  std::vector<std::string> problems;
  paradox::Status s = paradox::CheckTable(path, password, &problems);
  if (!s.ok()) problems.push_back("<check failed: " + s.message() + ">");
  return problems;
}

}  // namespace testing_support
