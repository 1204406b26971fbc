// Standard base64 (RFC 4648, with padding, no line breaks), for bytes and
// BLOB values in JSON and CSV; OpenSSL's libcrypto does the encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tableexport {

std::string Base64Encode(std::string_view bytes);
// The same, appended to `out`.
void AppendBase64(std::string* out, std::string_view bytes);

// Room WriteBase64 needs for `n` bytes: their base64 and a final NUL.
constexpr size_t Base64Room(size_t n) { return (n + 2) / 3 * 4 + 1; }
// Writes the base64 of `bytes` at `out` (Base64Room(bytes.size()) bytes
// free); returns its end, where a NUL lies. Pieces of a value that are
// whole groups of three bytes, but for the last, encode to the value's
// base64 one after another.
char* WriteBase64(char* out, std::string_view bytes);

}  // namespace tableexport
