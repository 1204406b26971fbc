#include "tools/pdxtool/sha256.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace pdxtool {
namespace {

// OpenSSL 3's one-shot SHA256() looks the algorithm up (under a lock) on
// every call; a dump hashes one value per BLOB, so fetch it once and reuse
// one digest context.
struct Sha256Context {
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Sha256Context() {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
  }
};

}  // namespace

std::string Sha256Hex(std::string_view data) {
  static const char kHex[] = "0123456789abcdef";
  static Sha256Context sha;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (sha.md == nullptr || sha.ctx == nullptr ||
      EVP_DigestInit_ex2(sha.ctx, sha.md, nullptr) != 1 ||
      EVP_DigestUpdate(sha.ctx, data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(sha.ctx, digest, &length) != 1) {
    // The reusable context could not be set up: the one-shot call still works.
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    length = SHA256_DIGEST_LENGTH;
  }
  std::string hex(2 * length, '\0');
  for (unsigned int i = 0; i < length; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace pdxtool
