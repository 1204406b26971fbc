// pdxtool create TABLE FIELDS [--key N] [--level 4|5|7] [--block-size N] [--replace]
// FIELDS lists the fields as NAME:TYPE pairs separated by ';', TYPE being the
// Paradox letter with the size after it where the type takes one:
//   "Id:+;Name:A40;Notes:M60;Pic:G10;Price:$;Code:Y8;Amount:#2"
// The shared --codepage option sets the table's code page (default 1252).
// An existing table is refused unless --replace is given; then its files
// give way to the new ones all at once.
#include <string>

#include "paradox/paradox_table.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"

namespace pdxtool {

namespace {

bool TypeForLetter(char c, paradox::FieldType* t) {
  using paradox::FieldType;
  switch (c) {
    case 'A': *t = FieldType::kAlpha; return true;
    case 'D': *t = FieldType::kDate; return true;
    case 'S': *t = FieldType::kShort; return true;
    case 'I': *t = FieldType::kLong; return true;
    case '$': *t = FieldType::kCurrency; return true;
    case 'N': *t = FieldType::kNumber; return true;
    case 'L': *t = FieldType::kLogical; return true;
    case 'M': *t = FieldType::kMemo; return true;
    case 'B': *t = FieldType::kBinary; return true;
    case 'F': *t = FieldType::kFmtMemo; return true;
    case 'O': *t = FieldType::kOle; return true;
    case 'G': *t = FieldType::kGraphic; return true;
    case 'T': *t = FieldType::kTime; return true;
    case '@': *t = FieldType::kTimestamp; return true;
    case '+': *t = FieldType::kAutoInc; return true;
    case '#': *t = FieldType::kBcd; return true;
    case 'Y': *t = FieldType::kBytes; return true;
    default: return false;
  }
}

unsigned NumberOrThrow(const std::string& text, const std::string& what, unsigned max) {
  const auto n = ParseUnsigned(text);
  if (!n) throw UsageError(what + " must be a number, not '" + text + "'");
  if (*n > max) throw UsageError(what + " is too large: " + text);
  return static_cast<unsigned>(*n);
}

}  // namespace

paradox::TableSpec ParseTableSpec(const std::string& text) {
  paradox::TableSpec spec;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    size_t colon = item.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size())
      throw UsageError("field '" + item + "' must be NAME:TYPE");
    paradox::FieldSpec f;
    f.name = item.substr(0, colon);
    if (!TypeForLetter(item[colon + 1], &f.type))
      throw UsageError("field '" + f.name + "' has an unknown type letter '" + item[colon + 1] + "'");
    std::string size = item.substr(colon + 2);
    if (!size.empty()) f.size = static_cast<uint8_t>(NumberOrThrow(size, "size of " + f.name, 255));
    spec.fields.push_back(f);
  }
  if (spec.fields.empty()) throw UsageError("FIELDS lists no fields");
  return spec;
}

int RunCreate(const Invocation& inv) {
  std::vector<std::string> operands;
  paradox::TableSpec options;
  unsigned key = 0;
  paradox::IfExists if_exists = paradox::IfExists::kRefuse;
  for (size_t i = 0; i < inv.args.size(); ++i) {
    const std::string& a = inv.args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= inv.args.size()) throw UsageError(a + " needs a value");
      return inv.args[++i];
    };
    if (a == "--replace") if_exists = paradox::IfExists::kReplace;
    else if (a == "--key") key = NumberOrThrow(value(), "--key", 255);
    else if (a == "--level") {
      std::string v = value();
      if (v == "4") options.version_byte = 0x09;
      else if (v == "5") options.version_byte = 0x0B;
      else if (v == "7") options.version_byte = 0x0C;
      else throw UsageError("--level must be 4, 5 or 7");
    } else if (a == "--block-size") {
      options.block_size = NumberOrThrow(value(), "--block-size", 32768);
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2)
    throw UsageError(operands.size() < 2 ? "TABLE and FIELDS are needed" : "too many operands");
  paradox::TableSpec spec = ParseTableSpec(operands[1]);
  spec.key_fields = static_cast<uint16_t>(key);
  spec.version_byte = options.version_byte;
  spec.block_size = options.block_size;
  if (inv.code_page != 0) spec.code_page = inv.code_page;
  paradox::Status s = paradox::CreateTable(operands[0], spec, if_exists);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
