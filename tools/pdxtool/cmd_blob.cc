// pdxtool blob TABLE RECNO FIELD [--picture]: the exact bytes of one BLOB
// value on standard output. An empty value writes nothing. --picture (graphic
// fields): the BMP file, without the value's 8-byte graphic header. The value
// is read and written a piece at a time, never held whole.
#include <string>

#include "paradox/blob_file.h"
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
  const paradox::Field& f = table->fields()[field];
  const uint64_t length = paradox::ParseBlobDescriptor(record.data() + f.offset, f.width).length;
  bool first = true;
  s = table->ReadBlobTo(record, field, [&](std::string_view piece) {
    // The first piece holds the whole graphic header when there is one.
    if (first && picture && paradox::HasGraphicHeader(piece, length, paradox::kGraphicTypeBitmap))
      piece.remove_prefix(paradox::kGraphicHeaderSize);
    first = false;
    try {
      WriteStdout(piece);
    } catch (const ToolError& e) {
      return paradox::Status::IOError(e.what());
    }
    return paradox::Status::OK();
  });
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
