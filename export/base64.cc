#include "export/base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace tableexport {

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  AppendBase64(&out, bytes);
  return out;
}

void AppendBase64(std::string* out, std::string_view bytes) {
  // EVP_EncodeBlock takes an int length: encode in pieces of whole 3-byte
  // groups so values past 2 GB still come out as one stream.
  constexpr size_t kPiece = size_t{3} << 28;
  out->reserve(out->size() + (bytes.size() + 2) / 3 * 4 + 1);
  while (true) {
    size_t n = std::min(bytes.size(), kPiece);
    size_t at = out->size();
    out->resize(at + (n + 2) / 3 * 4 + 1);  // EVP_EncodeBlock writes a final NUL
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out->data() + at),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(n));
    out->resize(at + static_cast<size_t>(written));
    bytes.remove_prefix(n);
    if (bytes.empty()) return;
  }
}

}  // namespace tableexport
