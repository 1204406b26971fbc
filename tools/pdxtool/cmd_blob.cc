// pdxtool blob TABLE RECNO FIELD: the exact bytes of one BLOB value on
// standard output. An empty value writes nothing.
#include <string>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunBlob(const Invocation& inv) {
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  if (inv.args.size() != 3)
    throw UsageError(inv.args.size() < 3 ? "TABLE, RECNO and FIELD are needed" : "too many operands");
  auto table = OpenTableOrThrow(inv.args[0], inv);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  int field = FieldIndexOrThrow(*table, inv.args[2]);
  const paradox::Field& f = table->fields()[field];
  if (!f.is_blob())
    throw ToolError("field '" + f.name + "' is " + paradox::FieldTypeName(f.type) + ", not a BLOB field");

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
