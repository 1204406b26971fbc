// OpenSSL 3 marks the SHA256_* calls deprecated in favour of EVP, whose
// set-up costs about 90 ns per digest, more than hashing a short memo
// (60 ns): a dump hashes a million of them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pdxtool/sha256.h"

#include <openssl/sha.h>

#include <cstring>

namespace pdxtool {

namespace {

// The two hex digits of every byte value: a digest takes 32 lookups.
struct HexPairs {
  char pair[256][2] = {};
  constexpr HexPairs() {
    constexpr char kHex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      pair[b][0] = kHex[b >> 4];
      pair[b][1] = kHex[b & 15];
    }
  }
};
constexpr HexPairs kHexPairs;

}  // namespace

void WriteSha256Hex(char* out, std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, data.data(), data.size());
  SHA256_Final(digest, &ctx);
  for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::memcpy(out + 2 * i, kHexPairs.pair[digest[i]], 2);
}

void AppendSha256Hex(std::string* out, std::string_view data) {
  const size_t at = out->size();
  out->resize(at + kSha256HexLength);
  WriteSha256Hex(out->data() + at, data);
}

}  // namespace pdxtool
