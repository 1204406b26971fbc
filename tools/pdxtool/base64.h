// Standard base64 (RFC 4648, with padding), for bytes and BLOB values in JSON.
#pragma once

#include <string>
#include <string_view>

namespace pdxtool {

std::string Base64Encode(std::string_view bytes);

}  // namespace pdxtool
