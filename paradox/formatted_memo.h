// Formatted memo (F) values are a binary structure, not text: u32 7, u32
// length of the plain text including its NUL, a header, the plain text from
// byte 44, then formatting runs. Only the plain text is read here:
// rebuilding the runs would need the whole format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace paradox {

// The plain text bytes (code page) when the structure looks valid.
bool FormattedMemoPlainText(std::string_view value, std::string* text);

// Where the plain text lies in a value of `value_length` bytes whose first
// bytes are `start` (8 of them suffice): `*length` bytes from `*offset` on,
// ending sooner at a NUL among them. False when the structure does not
// look valid. For values read in pieces.
bool FormattedMemoTextPlace(std::string_view start, uint64_t value_length, uint64_t* offset, uint64_t* length);

}  // namespace paradox
