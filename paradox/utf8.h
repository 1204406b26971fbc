// Minimal UTF-8 helpers for the code pages and name matching.
#pragma once

#include <string>
#include <string_view>

namespace paradox {

void AppendUtf8(char32_t cp, std::string* out);
// Decodes the character at *pos and advances; false on malformed input
// (overlong forms, surrogates, truncated sequences, values above U+10FFFF).
bool NextUtf8(std::string_view s, size_t* pos, char32_t* cp);
// Simple case folding, enough for field names: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic.
char32_t FoldCase(char32_t cp);
// The case-folded form of a UTF-8 string (invalid bytes kept as they are).
std::string FoldUtf8(std::string_view s);

}  // namespace paradox
