// Every value of a table as bytes (raw field bytes, or the BLOB's bytes),
// for comparing a table before and after a change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"

namespace testing_support {

using TableValues = std::vector<std::vector<std::string>>;  // [record][field]

// A value that cannot be read shows as "<error: message>".
TableValues ReadAllValues(const paradox::Table& table);
// `password` opens a protected table.
TableValues ReadAllValues(const std::string& path, const std::string& password = "");

// The values a plain table's .MB holds live (type-2 runs and used slots of
// type-3 blocks, as descriptors' offsetIndex) that no record points at:
// space taken or left for nothing. {0xFFFFFFFF} when they cannot be read.
std::vector<uint32_t> UnreferencedMbValues(const std::string& path);

// Problems reported by paradox::CheckTable, or the reason it could not run.
std::vector<std::string> CheckProblems(const std::string& path, const std::string& password = "");

}  // namespace testing_support
