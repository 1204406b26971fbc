// SHA-256 fingerprints of BLOB values in dump output (OpenSSL's libcrypto,
// which uses the CPU's SHA instructions where it has them).
#pragma once

#include <string>
#include <string_view>

namespace pdxtool {

// Lower-case hex digest of `data`.
std::string Sha256Hex(std::string_view data);

}  // namespace pdxtool
