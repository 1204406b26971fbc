// pdxtool set-blob TABLE RECNO FIELD FILE [--picture | --raw]: the bytes of
// FILE become the value of one BLOB field, stored as they are; for a graphic
// field FILE must be a graphic value (the 8-byte graphic header and a BMP),
// unless --raw. --picture (graphic fields): FILE is a picture, a BMP or any
// format Qt reads, stored as a BMP with the graphic header. Anything refused
// stores nothing. FILE is streamed into the table, never held whole (but
// for --picture, which decodes it).
#include <memory>
#include <string>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/picture_value.h"
#include "tools/pdxtool/table_access.h"
#include "tools/pdxtool/value_input_file.h"

namespace pdxtool {

int RunSetBlob(const Invocation& given) {
  bool picture = false, raw = false;
  const Invocation inv = WithoutFlag(WithoutFlag(given, "--picture", &picture), "--raw", &raw);
  ExpectOperands(inv, 4, "TABLE, RECNO, FIELD and FILE are needed");
  if (picture && raw) throw UsageError("--picture and --raw cannot be given together");
  // A malformed RECNO is a usage error even when the table cannot be opened.
  RecordNumberOrThrow(inv.args[1]);
  auto table = OpenTableOrThrow(inv.args[0], inv, true);
  uint64_t index = RecordIndexOrThrow(*table, inv.args[1]);
  int field = BlobFieldIndexOrThrow(*table, inv.args[2]);
  if (picture) GraphicFieldOrThrow(*table, field);
  paradox::FieldUpdate update{field, {}, nullptr};
  std::unique_ptr<ValueFile> file;
  if (picture) {
    update.bytes = GraphicValueOfPicture(ReadValueFileOrThrow(inv.args[3]), inv.args[3]);
  } else {
    file = OpenValueFileOrThrow(inv.args[3]);
    update.source = file.get();
    if (!raw && table->fields()[field].type == paradox::FieldType::kGraphic) {
      // The window would show such a value as an empty picture.
      GraphicValueOrThrow(file->FirstBytesOrThrow(GraphicValueHeadSize()), file->size(),
                          table->fields()[field].name, inv.args[3],
                          "use --picture for a picture file, or --raw to store the bytes as they are");
    }
  }
  paradox::Status s = table->UpdateRecord(index, {update});
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
