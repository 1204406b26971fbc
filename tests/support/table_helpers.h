// Small helpers for engine tests that open tables and look at values.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "paradox/paradox_table.h"

namespace testing_support {

// Opens a table read-only; the Status explains a failure.
paradox::Status OpenTable(const std::string& path, std::unique_ptr<paradox::Table>* table,
                          uint16_t code_page = 0);

// A value as short readable text: "NULL", "int:5", "float:1.5", "text:abc"
// (UTF-8), "date:2011-11-11", "time:11:11:11.000", "ts:2011-11-11 11:11:11.000",
// "bool:true", "bcd:-1.23", "bytes:31 00 32", "blob:555".
std::string Describe(const paradox::Table& table, const paradox::Value& v);

// "2011-11-11" for a day number where 0001-01-01 is day 1.
std::string DayToDate(int64_t day);

// Space-separated hex of the first `n` bytes.
std::string Hex(std::string_view bytes, size_t n = std::string_view::npos);

}  // namespace testing_support
