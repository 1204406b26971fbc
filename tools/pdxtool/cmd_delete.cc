// pdxtool delete TABLE RECNO: removes one record (RECNO from 1).
#include <string>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunDelete(const Invocation& inv) {
  ExpectOperands(inv, 2, "TABLE and RECNO are needed");
  // A malformed RECNO is a usage error even when the table cannot be opened.
  RecordNumberOrThrow(inv.args[1]);
  auto table = OpenTableOrThrow(inv.args[0], inv, true);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  paradox::Status s = table->DeleteRecord(index);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
