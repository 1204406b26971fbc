#include "tools/pdxtool/json_text.h"

#include <cstring>

#include "paradox/utf8.h"
#include "tools/pdxtool/json.h"

namespace pdxtool {

JsonText::JsonText(const paradox::CodePage& page) {
  for (int b = 0; b < 256; ++b) {
    // Escaping looks at single UTF-8 bytes and never at those of a longer
    // character (all >= 0x80): escaping each byte's form alone is the same
    // as escaping the whole text.
    std::string utf8;
    paradox::AppendUtf8(page.ToUnicode(static_cast<uint8_t>(b)), &utf8);
    std::string quoted;
    AppendJsonString(&quoted, utf8);
    const std::string_view form = std::string_view(quoted).substr(1, quoted.size() - 2);
    forms_[b] = {};
    forms_[b].length = static_cast<uint8_t>(form.size());
    std::memcpy(forms_[b].bytes, form.data(), form.size());
  }
}

char* JsonText::Write(char* out, std::string_view bytes) const {
  *out++ = '"';
  // No branch per byte: its form is copied whole and `out` moves on by its
  // length.
  for (const char c : bytes) {
    const Form& f = forms_[static_cast<uint8_t>(c)];
    std::memcpy(out, &f, sizeof f);
    out += f.length;
  }
  *out++ = '"';
  return out;
}

void JsonText::Append(std::string* out, std::string_view bytes) const {
  const size_t at = out->size();
  out->resize(at + Room(bytes.size()));
  char* end = Write(out->data() + at, bytes);
  out->resize(static_cast<size_t>(end - out->data()));
}

}  // namespace pdxtool
