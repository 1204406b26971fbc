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
    forms_[b].length = static_cast<uint8_t>(form.size());
    std::memcpy(forms_[b].bytes, form.data(), form.size());
    plain_[b] = form.size() == 1 && form[0] == static_cast<char>(b);
  }
}

void JsonText::Append(std::string* out, std::string_view bytes) const {
  out->push_back('"');
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const char* run = p;
    while (run < end && plain_[static_cast<uint8_t>(*run)]) ++run;
    out->append(p, run);
    if (run == end) break;
    const Form& f = forms_[static_cast<uint8_t>(*run)];
    out->append(f.bytes, f.length);
    p = run + 1;
  }
  out->push_back('"');
}

}  // namespace pdxtool
