// pdxtool protect TABLE / unprotect TABLE: setting and removing a table's
// master password. The .DB and the .MB are written anew beside the old
// ones and put in place as one replacement, so an interruption leaves the
// old table or the new one. The
// password's bytes are taken in the --codepage page when one is given.
#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "paradox/table_password.h"
#include "paradox/table_protect.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/password.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

namespace {

bool IsProtected(const std::string& path) {
  paradox::TableInfo info;
  std::vector<paradox::Field> fields;
  paradox::Status s = paradox::Table::Describe(path, paradox::OpenOptions(), &info, &fields);
  if (!s.ok()) throw ToolError(s.message());
  return info.encrypted;
}

}  // namespace

int RunProtect(const Invocation& inv) {
  ExpectOperands(inv, 1, "TABLE is needed");
  const std::string& path = inv.args[0];
  const std::string name = paradox::TableNameOf(path);
  const uint16_t code_page = CodePageOrThrow(inv);
  if (IsProtected(path)) throw ToolError("Table " + name + " is already protected by a password");
  const std::string password =
      NewPasswordOrThrow(inv, "New password for table " + name + ": ",
                         "a new password is needed: give --password-file FILE or run on a terminal");
  paradox::Status s = paradox::ChangeTablePassword(path, "", password, code_page);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

int RunUnprotect(const Invocation& inv) {
  ExpectOperands(inv, 1, "TABLE is needed");
  const std::string& path = inv.args[0];
  const std::string name = paradox::TableNameOf(path);
  const uint16_t code_page = CodePageOrThrow(inv);
  if (!IsProtected(path)) throw ToolError("Table " + name + " is not protected by a password");
  const std::string password =
      TablePasswordOrThrow(path, inv, "Table " + name + " is protected by a password");
  paradox::Status s = paradox::ChangeTablePassword(path, password, "", code_page);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
