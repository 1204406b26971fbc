// OpenSSL 3 marks the SHA256_* calls deprecated in favour of EVP, whose
// set-up costs about 90 ns per digest, more than hashing a short memo
// (60 ns): a dump hashes a million of them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pdxtool/sha256.h"

#include <openssl/sha.h>

namespace pdxtool {

void AppendSha256Hex(std::string* out, std::string_view data) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, data.data(), data.size());
  SHA256_Final(digest, &ctx);
  char hex[2 * SHA256_DIGEST_LENGTH];
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  out->append(hex, sizeof hex);
}

}  // namespace pdxtool
