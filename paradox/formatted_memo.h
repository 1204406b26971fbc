// Formatted memo (F) values are a binary structure, not text: u32 7, u32
// length of the plain text including its NUL, a header, the plain text from
// byte 44, then formatting runs. Only the plain text is read here:
// rebuilding the runs would need the whole format.
#pragma once

#include <string>
#include <string_view>

namespace paradox {

// The plain text bytes (code page) when the structure looks valid.
bool FormattedMemoPlainText(std::string_view value, std::string* text);

}  // namespace paradox
