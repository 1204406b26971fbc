// SHA-256 fingerprints of BLOB values in dump output (OpenSSL's libcrypto,
// which uses the CPU's SHA instructions where it has them).
#pragma once

#include <string>
#include <string_view>

namespace pdxtool {

// Appends the lower-case hex digest of `data` to `out`.
void AppendSha256Hex(std::string* out, std::string_view data);

}  // namespace pdxtool
