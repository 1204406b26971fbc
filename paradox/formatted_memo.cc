#include "paradox/formatted_memo.h"

#include <cstdint>

#include "paradox/coding.h"

namespace paradox {

namespace {

constexpr size_t kTextOffset = 44;

}  // namespace

bool FormattedMemoPlainText(std::string_view value, std::string* text) {
  if (value.size() < kTextOffset || GetU32LE(value.data()) != 7) return false;
  uint32_t length = GetU32LE(value.data() + 4);
  if (length == 0 || length > value.size() - kTextOffset) return false;
  std::string_view plain = value.substr(kTextOffset, length);
  size_t nul = plain.find('\0');
  if (nul != std::string_view::npos) plain = plain.substr(0, nul);
  text->assign(plain);
  return true;
}

}  // namespace paradox
