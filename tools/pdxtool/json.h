// Just enough JSON writing for pdxtool's output: strings, numbers, literals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdxtool {

// Appends `utf8` as a JSON string literal: quotes, backslashes and control
// characters escaped, everything else (UTF-8 included) as is.
void AppendJsonString(std::string* out, std::string_view utf8);

// Appends the shortest decimal form that reads back as the same double.
// JSON has no NaN or infinity: those become the strings "NaN", "Infinity"
// and "-Infinity".
void AppendJsonNumber(std::string* out, double value);
void AppendJsonNumber(std::string* out, int64_t value);

// The same, written at `out`, which has room for kJsonNumberRoom bytes;
// returns the end of what was written.
constexpr size_t kJsonNumberRoom = 32;
char* WriteJsonNumber(char* out, double value);
char* WriteJsonNumber(char* out, int64_t value);

}  // namespace pdxtool
