// Text in a table's code page written as a CSV field (RFC 4180) in UTF-8:
// every byte's form comes from a table, so a field costs one look at each
// byte to see whether it needs quotes and one pass to write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/codepage.h"

namespace tableexport {

// Whether UTF-8 `text` must go between quotes: it is empty (which keeps it
// apart from an empty value, written as nothing) or holds a comma, a quote,
// CR or LF.
bool CsvNeedsQuotes(std::string_view text);
// `text` (UTF-8) as a field, appended: between quotes with its quotes
// doubled when CsvNeedsQuotes.
void AppendCsvField(std::string* out, std::string_view text);

class CsvText {
 public:
  explicit CsvText(const paradox::CodePage& page);

  // Room Write needs for `n` bytes: each byte's form is copied whole (8
  // bytes) and is at most 4 bytes long.
  static constexpr size_t Room(size_t n) { return 4 * n + 8; }

  // CsvNeedsQuotes of the text `bytes` (in the code page) stands for.
  bool NeedsQuotes(std::string_view bytes) const;
  // Writes the UTF-8 form of `bytes` at `out` (Room(bytes.size()) bytes
  // free), its quotes doubled when `quoted`, without the quotes around it:
  // a long value goes in pieces, each byte's form standing alone. Returns
  // the end.
  char* Write(char* out, std::string_view bytes, bool quoted) const;

 private:
  struct Form {
    char bytes[7];
    uint8_t length;
  };
  static_assert(sizeof(Form) == 8);
  Form plain_[256];
  Form quoted_[256];
  bool special_[256];
};

}  // namespace tableexport
