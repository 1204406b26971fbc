// Byte-order helpers. Headers, block headers and .MB structures are
// little-endian; values inside records are big-endian with a flipped sign
// bit. Every byte-level conversion of the engine lives here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace paradox {

inline uint8_t GetU8(const char* p) { return static_cast<uint8_t>(p[0]); }

inline uint16_t GetU16LE(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline int16_t GetS16LE(const char* p) { return static_cast<int16_t>(GetU16LE(p)); }
inline uint32_t GetU32LE(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline uint64_t GetU64LE(const char* p) {
  return GetU32LE(p) | (uint64_t{GetU32LE(p + 4)} << 32);
}

inline void PutU8(char* p, uint8_t v) { p[0] = static_cast<char>(v); }
inline void PutU16LE(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void PutS16LE(char* p, int16_t v) { PutU16LE(p, static_cast<uint16_t>(v)); }
inline void PutU32LE(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU64LE(char* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Big-endian, unsigned, n <= 8 bytes.
inline uint64_t GetBE(const char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}
inline void PutBE(char* p, int n, uint64_t v) {
  for (int i = n - 1; i >= 0; --i) {
    p[i] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
}

// Record integers (Short, Long, AutoInc, Date, Time): two's complement,
// big-endian, top bit flipped, so that bytewise order is numeric order.
inline int64_t GetRecordInt(const char* p, int n) {
  uint64_t v = GetBE(p, n) ^ (uint64_t{1} << (8 * n - 1));
  // Sign-extend from n bytes.
  const uint64_t sign = uint64_t{1} << (8 * n - 1);
  return static_cast<int64_t>((v ^ sign) - sign);
}
inline void PutRecordInt(char* p, int n, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v) ^ (uint64_t{1} << (8 * n - 1));
  PutBE(p, n, u);
}

// Record doubles (Number, Money, Timestamp): positive values have the sign
// bit set, negative values are inverted whole.
inline double GetRecordDouble(const char* p) {
  uint64_t v = GetBE(p, 8);
  if (v & (uint64_t{1} << 63)) {
    v &= ~(uint64_t{1} << 63);
  } else {
    v = ~v;
  }
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
inline void PutRecordDouble(char* p, double d) {
  if (d == 0) d = 0.0;  // no negative zero on disk
  uint64_t v;
  std::memcpy(&v, &d, sizeof v);
  if (v & (uint64_t{1} << 63)) {
    v = ~v;
  } else {
    v |= uint64_t{1} << 63;
  }
  PutBE(p, 8, v);
}

inline bool AllZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace paradox
