// pdxtool blob TABLE RECNO FIELD [--picture]: the exact bytes of one BLOB
// value on standard output. An empty value writes nothing. --picture (graphic
// fields): the BMP file, without the value's 8-byte graphic header.
#include <string>

#include "paradox/graphic_header.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

int RunBlob(const Invocation& given) {
  bool picture = false;
  const Invocation inv = WithoutFlag(given, "--picture", &picture);
  ExpectOperands(inv, 3, "TABLE, RECNO and FIELD are needed");
  auto table = OpenTableOrThrow(inv.args[0], inv);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  int field = BlobFieldIndexOrThrow(*table, inv.args[2]);
  if (picture) GraphicFieldOrThrow(*table, field);

  std::string record;
  paradox::Status s = table->ReadRecord(index, &record);
  if (!s.ok()) throw ToolError("record " + inv.args[1] + ": " + s.message());
  std::string bytes;
  s = table->ReadBlob(record, field, &bytes);
  if (!s.ok()) throw ToolError(s.message());
  WriteStdout(picture ? paradox::WithoutGraphicHeader(bytes, paradox::kGraphicTypeBitmap)
                      : std::string_view(bytes));
  return kExitOk;
}

}  // namespace pdxtool
