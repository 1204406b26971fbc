// Text in a table's code page written straight as a JSON string literal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/codepage.h"

namespace pdxtool {

class JsonText {
 public:
  explicit JsonText(const paradox::CodePage& page);

  // Appends what AppendJsonString(out, page.ToUtf8(bytes)) appends, in one
  // pass: every byte's UTF-8 form, escaped, comes from a table.
  void Append(std::string* out, std::string_view bytes) const;

 private:
  // A byte's escaped UTF-8 form: at most 6 bytes ("\u001f").
  struct Form {
    uint8_t length;
    char bytes[6];
  };
  Form forms_[256];
  // The bytes written as they are: runs of them go in one append.
  bool plain_[256];
};

}  // namespace pdxtool
