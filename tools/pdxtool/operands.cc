#include "tools/pdxtool/operands.h"

#include <charconv>
#include <string>

namespace pdxtool {

void ExpectOperands(const Invocation& inv, size_t count, const char* missing) {
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  if (inv.args.size() != count)
    throw UsageError(inv.args.size() < count ? missing : "too many operands");
}

Invocation WithoutFlag(const Invocation& inv, std::string_view flag, bool* present) {
  Invocation out = inv;
  out.args.clear();
  *present = false;
  for (const std::string& arg : inv.args) {
    if (arg == flag)
      *present = true;
    else
      out.args.push_back(arg);
  }
  return out;
}

std::optional<uint64_t> ParseUnsigned(std::string_view text) {
  uint64_t n = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return n;
}

}  // namespace pdxtool
