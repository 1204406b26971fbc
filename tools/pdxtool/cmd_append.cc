// pdxtool append TABLE FIELD=VALUE...: adds one record. Fields not named
// stay empty; an autoincrement field left out gets the next number.
// VALUE forms: text for Alpha and memo fields (encoded in the table's code
// page), numbers for S I + N $, true/false for L, YYYY-MM-DD for D,
// HH:MM:SS for T, hex digits for Y, and @PATH for the bytes of a file
// (any BLOB field).
#include <cstdlib>
#include <string>
#include <vector>

#include "paradox/value_codec.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/table_access.h"

namespace pdxtool {

std::string ReadFileOrThrow(const std::string& path);

namespace {

int64_t DayNumber(int y, int m, int d) {
  // Days since 0001-01-01 (day 1), proleptic Gregorian.
  if (m <= 2) { y -= 1; m += 12; }
  int64_t days = 365LL * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d;
  return days - 306;
}

std::string Encode(const paradox::Table& table, const paradox::Field& f, const std::string& text) {
  using paradox::FieldType;
  using paradox::Value;
  const std::string what = "value of " + f.name;
  if (!text.empty() && text[0] == '@') return ReadFileOrThrow(text.substr(1));
  std::string bytes;
  if (f.is_blob()) {
    paradox::Status s = table.code_page().FromUtf8(text, &bytes);
    if (!s.ok()) throw ToolError(what + ": " + s.message());
    return bytes;
  }
  Value v;
  char* end = nullptr;
  switch (f.type) {
    case FieldType::kAlpha: {
      v.kind = Value::Kind::kText;
      paradox::Status s = table.code_page().FromUtf8(text, &v.bytes);
      if (!s.ok()) throw ToolError(what + ": " + s.message());
      break;
    }
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc:
      v.kind = Value::Kind::kInteger;
      v.integer = std::strtoll(text.c_str(), &end, 10);
      break;
    case FieldType::kNumber: case FieldType::kCurrency:
      v.kind = Value::Kind::kFloat;
      v.real = std::strtod(text.c_str(), &end);
      break;
    case FieldType::kLogical:
      if (text != "true" && text != "false") throw UsageError(what + " must be true or false");
      v.kind = Value::Kind::kBool;
      v.boolean = text == "true";
      break;
    case FieldType::kDate: {
      int y = 0, m = 0, d = 0;
      if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        throw UsageError(what + " must be YYYY-MM-DD");
      v.kind = Value::Kind::kDate;
      v.integer = DayNumber(y, m, d);
      break;
    }
    case FieldType::kTime: {
      int h = 0, mi = 0, s = 0;
      if (std::sscanf(text.c_str(), "%d:%d:%d", &h, &mi, &s) != 3) throw UsageError(what + " must be HH:MM:SS");
      v.kind = Value::Kind::kTime;
      v.integer = (h * 3600LL + mi * 60LL + s) * 1000;
      break;
    }
    case FieldType::kBytes: {
      if (text.size() % 2 != 0) throw UsageError(what + " must be pairs of hex digits");
      v.kind = Value::Kind::kBytes;
      for (size_t i = 0; i < text.size(); i += 2) {
        std::string pair = text.substr(i, 2);
        char* e = nullptr;
        long b = std::strtol(pair.c_str(), &e, 16);
        if (e != pair.c_str() + 2) throw UsageError(what + " must be pairs of hex digits");
        v.bytes.push_back(static_cast<char>(b));
      }
      v.bytes.resize(f.width, '\0');
      break;
    }
    default:
      throw ToolError("field " + f.name + " of type " + paradox::FieldTypeName(f.type) +
                      " cannot be given on the command line");
  }
  if (end != nullptr && (*end != '\0' || end == text.c_str())) throw UsageError(what + " is not a number: " + text);
  paradox::Status s = paradox::EncodeField(f, v, &bytes);
  if (!s.ok()) throw ToolError(what + ": " + s.message());
  return bytes;
}

}  // namespace

int RunAppend(const Invocation& inv) {
  if (inv.args.empty()) throw UsageError("TABLE is needed");
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  auto table = OpenTableOrThrow(inv.args[0], inv, true);
  std::vector<paradox::FieldUpdate> values;
  for (size_t i = 1; i < inv.args.size(); ++i) {
    const std::string& a = inv.args[i];
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("'" + a + "' must be FIELD=VALUE");
    int field = FieldIndexOrThrow(*table, a.substr(0, eq));
    values.push_back({field, Encode(*table, table->fields()[field], a.substr(eq + 1))});
  }
  paradox::Status s = table->AppendRecord(values);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
