#include "paradox/formatted_memo.h"

#include <cstdint>

#include "paradox/coding.h"

namespace paradox {

namespace {

constexpr size_t kTextOffset = 44;

}  // namespace

bool FormattedMemoTextPlace(std::string_view start, uint64_t value_length, uint64_t* offset, uint64_t* length) {
  if (value_length < kTextOffset || start.size() < 8 || GetU32LE(start.data()) != 7) return false;
  const uint32_t stored = GetU32LE(start.data() + 4);
  if (stored == 0 || stored > value_length - kTextOffset) return false;
  *offset = kTextOffset;
  *length = stored;
  return true;
}

bool FormattedMemoPlainText(std::string_view value, std::string* text) {
  uint64_t offset = 0, length = 0;
  if (!FormattedMemoTextPlace(value, value.size(), &offset, &length)) return false;
  std::string_view plain = value.substr(offset, length);
  size_t nul = plain.find('\0');
  if (nul != std::string_view::npos) plain = plain.substr(0, nul);
  text->assign(plain);
  return true;
}

}  // namespace paradox
