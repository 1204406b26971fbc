// pdxtool blob TABLE RECNO FIELD: the exact bytes of one BLOB value on
// standard output. An empty value writes nothing.
#include <string>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunBlob(const Invocation& inv) {
  ExpectOperands(inv, 3, "TABLE, RECNO and FIELD are needed");
  auto table = OpenTableOrThrow(inv.args[0], inv);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  int field = BlobFieldIndexOrThrow(*table, inv.args[2]);

  std::string record;
  paradox::Status s = table->ReadRecord(index, &record);
  if (!s.ok()) throw ToolError("record " + inv.args[1] + ": " + s.message());
  std::string bytes;
  s = table->ReadBlob(record, field, &bytes);
  if (!s.ok()) throw ToolError(s.message());
  WriteStdout(bytes);
  return kExitOk;
}

}  // namespace pdxtool
