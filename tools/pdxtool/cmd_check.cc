// pdxtool check TABLE: verifies the table's files; prints each problem and
// exits 1 when there is any.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "paradox/check.h"
#include "paradox/file.h"
#include "paradox/table_files.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunCheck(const Invocation& inv) {
  ExpectOperands(inv, 1, "TABLE is needed");
  // A program writing the table may be half-way through a change; checking
  // then would report problems that are not there.
  std::unique_ptr<paradox::FileLock> lock;
  paradox::FileSystem* fs = paradox::FileSystem::Default();
  paradox::Status s = fs->Lock(paradox::FindTableDb(fs, inv.args[0]), paradox::LockKind::kShared, &lock);
  if (s.IsLocked()) throw ToolError("Table " + std::filesystem::path(inv.args[0]).stem().string() + " is locked by another program");
  std::vector<std::string> problems;
  s = paradox::CheckTable(inv.args[0], &problems);
  if (s.IsEncrypted()) {
    problems.clear();
    s = paradox::CheckTable(inv.args[0], TablePasswordOrThrow(inv.args[0], inv, s.message()), &problems);
  }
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
