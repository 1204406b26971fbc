#include "dataaccess/formatted_memo.h"

#include <cstdint>

#include "paradox/coding.h"

namespace {

constexpr size_t kTextOffset = 44;

uint32_t U32At(const std::string& s, size_t at) { return paradox::GetU32LE(s.data() + at); }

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
