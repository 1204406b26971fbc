#include "dataaccess/formatted_memo.h"

#include <cstdint>

namespace {

constexpr size_t kTextOffset = 44;

uint32_t U32At(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

}  // namespace

bool FormattedMemoPlainText(const std::string& value, std::string* text) {
  if (value.size() < kTextOffset || U32At(value, 0) != 7) return false;
  uint32_t length = U32At(value, 4);
  if (length == 0 || length > value.size() - kTextOffset) return false;
  std::string plain = value.substr(kTextOffset, length);
  size_t nul = plain.find('\0');
  if (nul != std::string::npos) plain.resize(nul);
  *text = plain;
  return true;
}
