// pdxtool check TABLE: verifies the table's files; prints each problem and
// exits 1 when there is any.
#include <cstdio>
#include <string>
#include <vector>

#include "paradox/check.h"
#include "tools/pdxtool/command.h"

namespace pdxtool {

int RunCheck(const Invocation& inv) {
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  if (inv.args.size() != 1) throw UsageError(inv.args.empty() ? "TABLE is needed" : "too many operands");
  std::vector<std::string> problems;
  paradox::Status s = paradox::CheckTable(inv.args[0], &problems);
  if (!s.ok()) throw ToolError(s.message());
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  if (!problems.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "pdxtool: %zu problem%s found\n", problems.size(), problems.size() == 1 ? "" : "s");
    return kExitError;
  }
  return kExitOk;
}

}  // namespace pdxtool
