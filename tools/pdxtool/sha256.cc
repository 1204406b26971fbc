// The digests of a dump are mostly of short values (a million memos of a few
// bytes): what SHA256_Update and SHA256_Final cost around the one or two
// blocks they compress (copies into the context, clearing it, the digest's
// bytes) is as much as the compression. So the value goes to the
// compression function itself (OpenSSL's SHA256_Transform, with the CPU's
// SHA instructions where it has them), whole blocks straight from the value
// and the padded tail from a block on the stack. OpenSSL 3 marks these
// calls deprecated in favour of EVP, whose set-up alone costs more. The hex
// digits are made from the state words in vector registers: digit by digit
// they cost a third of the compression.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "tools/pdxtool/sha256.h"

#include <openssl/sha.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>

namespace pdxtool {

namespace {

constexpr size_t kBlock = SHA256_CBLOCK;  // 64

#if defined(__SSE2__)
// The 32 hex digits of four state words, most significant first: each
// word's bytes put in memory order, their nibbles spread to bytes of their
// own and turned into digits, sixteen at a time.
void HexWords(const uint32_t* words, char* out) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  const __m128i byte1 = _mm_set1_epi32(0xFF00);
  x = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(x, 24), _mm_srli_epi32(x, 24)),
                   _mm_or_si128(_mm_slli_epi32(_mm_and_si128(x, byte1), 8),
                                _mm_and_si128(_mm_srli_epi32(x, 8), byte1)));
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(x, nibble);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  auto digits = [](__m128i n) {
    const __m128i letter = _mm_cmpgt_epi8(n, _mm_set1_epi8(9));
    return _mm_add_epi8(_mm_add_epi8(n, _mm_set1_epi8('0')), _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), digits(_mm_unpacklo_epi8(high, low)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), digits(_mm_unpackhi_epi8(high, low)));
}
#else
void HexWords(const uint32_t* words, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    uint32_t w = words[i];
    for (int k = 7; k >= 0; --k, w >>= 4) out[8 * i + k] = kHex[w & 15];
  }
}
#endif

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
  if (left > 0) std::memcpy(tail, p, left);
  tail[left] = 0x80;
  const size_t blocks = left + 1 + 8 <= kBlock ? 1 : 2;
  uint64_t bits = uint64_t{data.size()} * 8;
  for (size_t i = blocks * kBlock; i-- > blocks * kBlock - 8; bits >>= 8)
    tail[i] = static_cast<unsigned char>(bits & 0xFF);
  for (size_t b = 0; b < blocks; ++b) SHA256_Transform(&ctx, tail + b * kBlock);
  static_assert(sizeof ctx.h[0] == sizeof(uint32_t));
  HexWords(reinterpret_cast<const uint32_t*>(ctx.h), out);
  HexWords(reinterpret_cast<const uint32_t*>(ctx.h) + 4, out + 32);
}

void AppendSha256Hex(std::string* out, std::string_view data) {
  // Straight into `out`: from a buffer on the stack the copy would load the
  // digits right after their stores, which the CPU cannot forward.
  const size_t at = out->size();
  out->resize(at + kSha256HexLength);
  WriteSha256Hex(out->data() + at, data);
}

}  // namespace pdxtool
