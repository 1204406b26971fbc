#include "export/csv_text.h"

#include <cstring>

#include "paradox/utf8.h"

namespace tableexport {

namespace {

bool IsSpecial(char32_t c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

}  // namespace

bool CsvNeedsQuotes(std::string_view text) {
  return text.empty() || text.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendCsvField(std::string* out, std::string_view text) {
  if (!CsvNeedsQuotes(text)) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

CsvText::CsvText(const paradox::CodePage& page) {
  for (int b = 0; b < 256; ++b) {
    // The characters CSV quotes for are ASCII, and no byte of a longer UTF-8
    // character is: a byte's form decides alone whether it needs quotes.
    const char32_t c = page.ToUnicode(static_cast<uint8_t>(b));
    std::string utf8;
    paradox::AppendUtf8(c, &utf8);
    plain_[b] = {};
    plain_[b].length = static_cast<uint8_t>(utf8.size());
    std::memcpy(plain_[b].bytes, utf8.data(), utf8.size());
    quoted_[b] = plain_[b];
    if (c == '"') {
      std::memcpy(quoted_[b].bytes, "\"\"", 2);
      quoted_[b].length = 2;
    }
    special_[b] = IsSpecial(c);
  }
}

bool CsvText::NeedsQuotes(std::string_view bytes) const {
  bool special = bytes.empty();
  for (const char c : bytes) special |= special_[static_cast<uint8_t>(c)];
  return special;
}

char* CsvText::Write(char* out, std::string_view bytes, bool quoted) const {
  // No branch per byte: its form is copied whole and `out` moves on by its
  // length.
  const Form* forms = quoted ? quoted_ : plain_;
  for (const char c : bytes) {
    const Form& f = forms[static_cast<uint8_t>(c)];
    std::memcpy(out, &f, sizeof f);
    out += f.length;
  }
  return out;
}

}  // namespace tableexport
