/*
 * Converts text between single-byte code pages and UTF-8 through 256-entry tables of code points.
 * Find hands out a page from one shared constant array, and that page serves both directions
 * without changing state. Decoding is a direct lookup per byte. Encoding has no reverse table: it
 * searches the same 256 entries for a character that is not self-mapped ASCII, then tries a short
 * list of substitutes, and fails if neither gives a byte.
 */
#include "paradox/codepage.h"

#include <cstdio>

#include "paradox/utf8.h"

namespace paradox {

extern const CodePage kCodePages[];
extern const int kCodePageCount;

namespace {

// Characters without an exact mapping and the character written instead.
// Romanian comma-below letters become the cedilla forms older code pages
// carry; typographic punctuation becomes its ASCII form.
struct BestFit {
  char32_t from;
  char32_t to;
};
constexpr BestFit kBestFit[] = {
    {0x0218, 0x015E}, {0x0219, 0x015F},  // Ș ș -> Ş ş
    {0x021A, 0x0162}, {0x021B, 0x0163},  // Ț ț -> Ţ ţ
    {0x2018, '\''},   {0x2019, '\''},    {0x201A, ','},
    {0x201C, '"'},    {0x201D, '"'},     {0x201E, '"'},
    {0x2013, '-'},    {0x2014, '-'},     {0x00A0, ' '},
};

}  // namespace

// Keeps a pointer to the table and copies nothing, so the table must outlive the page.
CodePage::CodePage(uint16_t number, const char32_t (&table)[256])
    : number_(number), to_unicode_(table) {}

const CodePage* CodePage::Find(uint16_t number) {
  for (int i = 0; i < kCodePageCount; ++i) {
    if (kCodePages[i].number() == number) return &kCodePages[i];
  }
  return nullptr;
}

// Numbers come out in array order with no sort here, so the promised ascending order rests on how
// kCodePages is arranged.
std::vector<uint16_t> CodePage::Known() {
  std::vector<uint16_t> numbers;
  for (int i = 0; i < kCodePageCount; ++i) numbers.push_back(kCodePages[i].number());
  return numbers;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size());
  AppendUtf8(bytes, &out);
  return out;
}

void CodePage::AppendUtf8(std::string_view bytes, std::string* out) const {
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII the page maps to itself (most text) go in one append.
    size_t run = i;
    while (run < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[run]);
      if (b >= 0x80 || to_unicode_[b] != b) break;
      ++run;
    }
    out->append(bytes.data() + i, run - i);
    if (run == bytes.size()) return;
    paradox::AppendUtf8(to_unicode_[static_cast<uint8_t>(bytes[run])], out);
    i = run + 1;
  }
}

Status CodePage::FromUtf8(std::string_view utf8, std::string* out) const {
  // Past the ASCII shortcut the scan runs up from byte 0, so when two bytes share a character the
  // lower one is written.
  auto exact = [this](char32_t cp, uint8_t* byte) {
    if (cp < 0x80 && to_unicode_[cp] == cp) {
      *byte = static_cast<uint8_t>(cp);
      return true;
    }
    for (int b = 0; b < 256; ++b) {
      if (to_unicode_[b] == cp) {
        *byte = static_cast<uint8_t>(b);
        return true;
      }
    }
    return false;
  };
  std::string result;
  result.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    char32_t cp;
    if (!NextUtf8(utf8, &pos, &cp)) {
      return Status::InvalidArgument("Text is not valid UTF-8 (at byte " + std::to_string(start) +
                                     ")");
    }
    uint8_t byte;
    bool found = exact(cp, &byte);
    // Reached only without an exact match, so a page that has U+2019 keeps it. The substitute must
    // itself be in the page: U+0219 becomes U+015F, which 1250 stores as 0xBA, while a page
    // lacking both still fails.
    for (size_t i = 0; !found && i < sizeof kBestFit / sizeof kBestFit[0]; ++i) {
      if (kBestFit[i].from == cp) found = exact(kBestFit[i].to, &byte);
    }
    if (!found) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      return Status::InvalidArgument("Character '" + std::string(utf8.substr(start, pos - start)) +
                                     "' (" + hex + ") cannot be stored in code page " +
                                     std::to_string(number_));
    }
    result.push_back(static_cast<char>(byte));
  }
  *out = std::move(result);
  return Status::OK();
}

}  // namespace paradox
