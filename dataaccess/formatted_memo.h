// Formatted memo (F) values are a binary structure, not text: u32 7, u32
// length of the plain text including its NUL, a header, the plain text from
// byte 44, then formatting runs. Lorvane shows the plain text and does not
// edit it: rebuilding the runs would need the whole format.
#pragma once

#include <string>

// The plain text bytes (code page) when the structure looks valid.
bool FormattedMemoPlainText(const std::string& value, std::string* text);
