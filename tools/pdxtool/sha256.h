// SHA-256 fingerprints of BLOB values in dump output (OpenSSL's libcrypto,
// which uses the CPU's SHA instructions where it has them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdxtool {

constexpr size_t kSha256HexLength = 64;

// Appends the lower-case hex digest of `data` to `out`.
void AppendSha256Hex(std::string* out, std::string_view data);
// The same, written to out[0, kSha256HexLength).
void WriteSha256Hex(char* out, std::string_view data);

}  // namespace pdxtool
