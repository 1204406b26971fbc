// pdxtool set-blob TABLE RECNO FIELD FILE [--picture]: the bytes of FILE
// become the value of one BLOB field (stored as they are; a graphic value
// needs its 8-byte graphic header in FILE). --picture (graphic fields): FILE
// is a picture, a BMP or any format Qt reads, stored as a BMP with the
// graphic header; anything else is refused and nothing is stored.
#include <string>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/picture_value.h"
#include "tools/pdxtool/table_access.h"
#include "tools/pdxtool/value_file.h"

namespace pdxtool {

int RunSetBlob(const Invocation& given) {
  bool picture = false;
  const Invocation inv = WithoutFlag(given, "--picture", &picture);
  ExpectOperands(inv, 4, "TABLE, RECNO, FIELD and FILE are needed");
  // A malformed RECNO is a usage error even when the table cannot be opened.
  RecordNumberOrThrow(inv.args[1]);
  auto table = OpenTableOrThrow(inv.args[0], inv, true);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  int field = BlobFieldIndexOrThrow(*table, inv.args[2]);
  if (picture) GraphicFieldOrThrow(*table, field);
  std::string bytes = ReadValueFileOrThrow(inv.args[3]);
  if (picture) bytes = GraphicValueOfPicture(bytes, inv.args[3]);
  paradox::Status s = table->UpdateRecord(index, {{field, bytes}});
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
