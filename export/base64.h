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

// The base64 of a value handed over in pieces of any length, the same as
// of the value whole: the 1 or 2 bytes past a piece's last whole group wait
// for the next piece.
class Base64Pieces {
 public:
  // Room Write needs for a piece of `n` bytes.
  static constexpr size_t Room(size_t n) { return Base64Room(n + 2); }
  // Writes the groups complete so far at `out`; returns the end.
  char* Write(char* out, std::string_view piece);
  // Writes the last, padded group (Room(0) bytes free); returns the end.
  char* Finish(char* out);

 private:
  unsigned char carry_[2];
  size_t carried_ = 0;
};

}  // namespace tableexport
