// Standard base64 (RFC 4648, with padding, no line breaks), for bytes and
// BLOB values in JSON and CSV; OpenSSL's libcrypto does the encoding.
#pragma once

#include <string>
#include <string_view>

namespace tableexport {

std::string Base64Encode(std::string_view bytes);
// The same, appended to `out`.
void AppendBase64(std::string* out, std::string_view bytes);

}  // namespace tableexport
