#include "tools/pdxtool/operands.h"

#include <string>

namespace pdxtool {

void ExpectOperands(const Invocation& inv, size_t count, const char* missing) {
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  if (inv.args.size() != count)
    throw UsageError(inv.args.size() < count ? missing : "too many operands");
}

}  // namespace pdxtool
