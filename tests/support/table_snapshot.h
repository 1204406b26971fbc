// Every value of a table as bytes (raw field bytes, or the BLOB's bytes),
// for comparing a table before and after a change.
#pragma once

#include <string>
#include <vector>

#include "paradox/paradox_table.h"

namespace testing_support {

using TableValues = std::vector<std::vector<std::string>>;  // [record][field]

// A value that cannot be read shows as "<error: message>".
TableValues ReadAllValues(const paradox::Table& table);
// `password` opens a protected table.
TableValues ReadAllValues(const std::string& path, const std::string& password = "");

// Problems reported by paradox::CheckTable, or the reason it could not run.
std::vector<std::string> CheckProblems(const std::string& path, const std::string& password = "");

}  // namespace testing_support
