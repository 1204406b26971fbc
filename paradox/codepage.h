// Single-byte code pages of Paradox tables, to and from Unicode (UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/status.h"

namespace paradox {

class CodePage {
 public:
  // The code page with this number, or nullptr when the engine has no table
  // for it. At least 437, 850, 852, 866, 1250, 1251 and 1252 are known.
  static const CodePage* Find(uint16_t number);
  // Every code page the engine has a table for, in ascending order.
  static std::vector<uint16_t> Known();

  uint16_t number() const { return number_; }
  char32_t ToUnicode(uint8_t byte) const { return to_unicode_[byte]; }

  // Every byte maps to some character, so decoding cannot fail; bytes that
  // the code page leaves undefined map to the C1/private code points that
  // encode back to the same byte, so undecoded bytes round-trip exactly.
  std::string ToUtf8(std::string_view bytes) const;
  // The same, appended to `out` (a scan reuses one buffer).
  void AppendUtf8(std::string_view bytes, std::string* out) const;

  // Encodes UTF-8 text. A character without an exact mapping takes the
  // code page's standard best fit when there is one (for 1250: U+0219 s with
  // comma below becomes s with cedilla 0xBA, U+021B becomes 0xFE, and so on).
  // A character with neither fails with InvalidArgument naming it, and `out`
  // is left untouched.
  Status FromUtf8(std::string_view utf8, std::string* out) const;

  CodePage(uint16_t number, const char32_t (&table)[256]);

 private:
  uint16_t number_;
  const char32_t* to_unicode_;
};

}  // namespace paradox
