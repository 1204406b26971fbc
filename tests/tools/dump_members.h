// Reading pdxtool dump's JSON lines back, for tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

// Splits one dump line into its members: key -> the value's JSON text.
// Enough JSON scanning for pdxtool's own output (strings, nested objects).
inline std::map<std::string, std::string> Members(const std::string& line) {
  std::map<std::string, std::string> members;
  size_t i = 1;
  auto scan_string = [&](size_t p) {  // p at the opening quote; returns one past the closing one
    for (++p; p < line.size() && line[p] != '"'; ++p)
      if (line[p] == '\\') ++p;
    return p + 1;
  };
  EXPECT_TRUE(!line.empty() && line.front() == '{' && line.back() == '}') << line;
  while (i < line.size() && line[i] == '"') {
    size_t key_end = scan_string(i);
    std::string key = line.substr(i + 1, key_end - i - 2);
    EXPECT_EQ(line.compare(key_end, 2, ": "), 0) << line;
    size_t v = key_end + 2, p = v;
    int depth = 0;
    for (; p < line.size(); ++p) {
      char c = line[p];
      if (c == '"') {
        p = scan_string(p) - 1;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}' && depth > 0) {
        --depth;
      } else if (depth == 0 && (c == ',' || c == '}')) {
        break;
      }
    }
    members[key] = line.substr(v, p - v);
    i = p + 2;  // past ", "
  }
  return members;
}
