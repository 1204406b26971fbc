// SHA-256 (FIPS 180-4), for fingerprints of BLOB values in dump output.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pdxtool {

class Sha256 {
 public:
  Sha256();
  void Update(std::string_view data);
  std::array<uint8_t, 32> Finish();

 private:
  void Block(const uint8_t* p);
  uint32_t h_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t total_ = 0;
};

// Lower-case hex digest of `data`.
std::string Sha256Hex(std::string_view data);

}  // namespace pdxtool
