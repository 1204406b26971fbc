// The digests of a dump are mostly of short values (a million memos of a few
// bytes): what SHA256_Update and SHA256_Final cost around the one or two
// blocks they compress (copies into the context, clearing it, the digest's
// bytes) is as much as the compression. So the value goes to the
// compression function itself (OpenSSL's SHA256_Transform, with the CPU's
// SHA instructions where it has them), whole blocks straight from the value
// and the padded tail from a block on the stack. OpenSSL 3 marks these
// calls deprecated in favour of EVP, whose set-up alone costs more.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pdxtool/sha256.h"

#include <openssl/sha.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace pdxtool {

namespace {

constexpr size_t kBlock = SHA256_CBLOCK;  // 64

// Eight hex digits of a state word, most significant first, all at once:
// each nibble spread to a byte of its own, then turned into its digit.
void HexWord(uint32_t w, char* out) {
  uint64_t x = w;
  x = ((x & 0xFFFF0000u) << 16) | (x & 0xFFFFu);
  x = ((x & 0x0000FF000000FF00u) << 8) | (x & 0x000000FF000000FFu);
  x = ((x & 0x00F000F000F000F0u) << 4) | (x & 0x000F000F000F000Fu);
  // Byte k holds nibble k; the first digit in memory is the top nibble.
  if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
  const uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  x += 0x3030303030303030u + letters * ('a' - '0' - 10);
  std::memcpy(out, &x, sizeof x);
}

}  // namespace

void WriteSha256Hex(char* out, std::string_view data) {
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t left = data.size();
  for (; left >= kBlock; left -= kBlock, p += kBlock) SHA256_Transform(&ctx, p);
  // The tail, 0x80, zeros, and the length in bits (64-bit big-endian) at
  // the end of the last block: one block, or two when the tail leaves no
  // room for the length.
  unsigned char tail[2 * kBlock] = {};
  std::memcpy(tail, p, left);
  tail[left] = 0x80;
  const size_t blocks = left + 1 + 8 <= kBlock ? 1 : 2;
  uint64_t bits = uint64_t{data.size()} * 8;
  for (size_t i = blocks * kBlock; i-- > blocks * kBlock - 8; bits >>= 8)
    tail[i] = static_cast<unsigned char>(bits & 0xFF);
  for (size_t b = 0; b < blocks; ++b) SHA256_Transform(&ctx, tail + b * kBlock);
  for (int i = 0; i < 8; ++i) HexWord(ctx.h[i], out + 8 * i);
}

void AppendSha256Hex(std::string* out, std::string_view data) {
  // Straight into `out`: from a buffer on the stack the copy would load the
  // digits right after their stores, which the CPU cannot forward.
  const size_t at = out->size();
  out->resize(at + kSha256HexLength);
  WriteSha256Hex(out->data() + at, data);
}

}  // namespace pdxtool
