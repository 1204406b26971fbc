// Text in a table's code page written straight as a JSON string literal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/codepage.h"

namespace pdxtool {

class JsonText {
 public:
  explicit JsonText(const paradox::CodePage& page);

  // Room Write needs for `n` bytes of text: each byte's form is copied whole
  // (8 bytes), the quotes around them.
  static constexpr size_t Room(size_t n) { return 6 * n + 2 + 8; }

  // Writes at `out` (Room(bytes.size()) bytes free) what
  // AppendJsonString(out, page.ToUtf8(bytes)) appends, in one pass: every
  // byte's UTF-8 form, escaped, comes from a table. Returns the end.
  char* Write(char* out, std::string_view bytes) const;
  // The same, appended.
  void Append(std::string* out, std::string_view bytes) const;

 private:
  // A byte's escaped UTF-8 form: at most 6 bytes ("\u001f"), copied as 8.
  struct Form {
    char bytes[7];
    uint8_t length;
  };
  static_assert(sizeof(Form) == 8);
  Form forms_[256];
};

}  // namespace pdxtool
