/*
 * Writes JSON strings and numbers, either onto the end of a std::string or straight into a
 * caller's buffer. Strings are copied in runs between the bytes that a lookup table marks for
 * escaping. The appending number functions format through the pointer versions in a small stack
 * buffer, so both forms give the same text.
 */
#include "tools/pdxtool/json.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pdxtool {

namespace {

// Which bytes a JSON string cannot hold as they are: a table lookup per byte.
struct EscapeTable {
  // Bytes from 0x80 up stay false, which lets UTF-8 sequences through whole.
  bool needs[256] = {};
  constexpr EscapeTable() {
    for (int c = 0; c < 0x20; ++c) needs[c] = true;
    needs[static_cast<unsigned char>('"')] = true;
    needs[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr EscapeTable kEscape;

// Takes an unsigned char because a negative plain char would index before the table.
bool NeedsEscape(unsigned char c) { return kEscape.needs[c]; }

}  // namespace

void AppendJsonString(std::string* out, std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  size_t i = 0;
  while (i < utf8.size()) {
    // Most text needs no escaping: copy each run in one append.
    size_t run = i;
    while (run < utf8.size() && !NeedsEscape(static_cast<unsigned char>(utf8[run]))) ++run;
    out->append(utf8.data() + i, run - i);
    // Without this stop the next line would read past the end of the text.
    if (run == utf8.size()) break;
    auto c = static_cast<unsigned char>(utf8[run]);
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\b': out->append("\\b"); break;
      case '\f': out->append("\\f"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        out->append("\\u00");
        out->push_back(kHex[c >> 4]);
        out->push_back(kHex[c & 15]);
    }
    i = run + 1;
  }
  out->push_back('"');
}

char* WriteJsonNumber(char* out, double value) {
  auto literal = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  };
  // std::to_chars would write a bare nan or inf, which is not JSON.
  if (std::isnan(value)) return literal("\"NaN\"");
  if (std::isinf(value)) return literal(value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
  // Negative zero compares equal to 0, so the assignment drops its sign.
  if (value == 0) value = 0;  // no "-0"
  // The result needs no error check: the longest shortest-form double takes 24 characters, within
  // the 32 given.
  return std::to_chars(out, out + kJsonNumberRoom, value).ptr;
}

char* WriteJsonNumber(char* out, int64_t value) {
  return std::to_chars(out, out + kJsonNumberRoom, value).ptr;
}

void AppendJsonNumber(std::string* out, double value) {
  char buf[kJsonNumberRoom];
  out->append(buf, WriteJsonNumber(buf, value));
}

void AppendJsonNumber(std::string* out, int64_t value) {
  char buf[kJsonNumberRoom];
  out->append(buf, WriteJsonNumber(buf, value));
}

}  // namespace pdxtool
