// pdxtool check TABLE: verifies the table's files; prints each problem and
// exits 1 when there is any.
#include <cstdio>
#include <string>
#include <vector>

#include "paradox/check.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"

namespace pdxtool {

int RunCheck(const Invocation& inv) {
  ExpectOperands(inv, 1, "TABLE is needed");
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
