// pdxtool append TABLE FIELD=VALUE...: adds one record. Fields not named
// stay empty; an autoincrement field left out gets the next number.
// VALUE forms (the forms dump writes): text for Alpha and memo fields
// (encoded in the table's code page), decimal numbers for S I + N $ #,
// true/false for L, YYYY-MM-DD for D, HH:MM:SS[.mmm] for T,
// YYYY-MM-DDTHH:MM:SS[.mmm] for @, hex digits for Y, and @PATH for the bytes
// of a file (any BLOB field; for other fields '@' is text). A graphic field
// takes a graphic value (the 8-byte graphic header and a BMP) unless --raw
// says the bytes are meant as they are. A value is taken whole or refused:
// text that is not wholly of its form, or a value its field cannot hold, is
// an error and nothing is written.
#include <charconv>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "export/calendar.h"
#include "paradox/value_codec.h"
#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"
#include "tools/pdxtool/picture_value.h"
#include "tools/pdxtool/table_access.h"
#include "tools/pdxtool/value_input_file.h"

namespace pdxtool {

namespace {

// The whole of `text` as a number of type T; UsageError when it is not one,
// ToolError when it is beyond what T holds.
template <typename T>
T NumberOrThrow(const std::string& text, const std::string& what) {
  T n{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec == std::errc::result_out_of_range) throw ToolError(what + ": " + text + " is out of range");
  if (ec != std::errc() || end != text.data() + text.size())
    throw UsageError(what + " is not a number: '" + text + "'");
  return n;
}

std::string HexOrThrow(const std::string& text, const std::string& what) {
  const auto bad = [&] { return UsageError(what + " must be pairs of hex digits, not '" + text + "'"); };
  if (text.size() % 2 != 0) throw bad();
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned char b = 0;
    const char* first = text.data() + i;
    auto [end, ec] = std::from_chars(first, first + 2, b, 16);
    if (ec != std::errc() || end != first + 2) throw bad();
    bytes.push_back(static_cast<char>(b));
  }
  return bytes;
}

// Text in the table's code page. When the engine reads the table with a
// stand-in page (its own, 936 say, has no table here) and no --codepage was
// given, only ASCII, which both share, is written as the table means it.
std::string TextOrThrow(const paradox::Table& table, bool stand_in, const std::string& text,
                        const std::string& what) {
  for (char c : text)
    if (stand_in && static_cast<unsigned char>(c) >= 0x80)
      throw ToolError(what + ": text beyond ASCII cannot be written in code page " +
                      std::to_string(table.info().code_page) +
                      " (give --codepage N to write it in page N)");
  std::string bytes;
  paradox::Status s = table.code_page().FromUtf8(text, &bytes);
  if (!s.ok()) throw ToolError(what + ": " + s.message());
  return bytes;
}

// The value of a BLOB field: text, or the bytes of the file @PATH names,
// streamed from `*file`, which is opened here.
void EncodeBlob(const paradox::Table& table, bool stand_in, bool raw, const paradox::Field& f,
                const std::string& text, paradox::FieldUpdate* update,
                std::unique_ptr<ValueFile>* file) {
  const bool from_file = !text.empty() && text[0] == '@';
  std::string start;
  uint64_t length = 0;
  if (from_file) {
    *file = OpenValueFileOrThrow(text.substr(1));
    update->source = file->get();
    length = (*file)->size();
    if (!raw && f.type == paradox::FieldType::kGraphic)
      start = (*file)->FirstBytesOrThrow(GraphicValueHeadSize());
  } else {
    update->bytes = TextOrThrow(table, stand_in, text, "value of " + f.name);
    start = update->bytes;
    length = start.size();
  }
  if (!raw && f.type == paradox::FieldType::kGraphic)
    GraphicValueOrThrow(start, length, f.name, from_file ? text.substr(1) : "the text '" + text + "'",
                        "set-blob --picture stores a picture file; --raw stores the bytes as they are");
}

std::string Encode(const paradox::Table& table, bool stand_in, const paradox::Field& f,
                   const std::string& text) {
  using paradox::FieldType;
  using paradox::Value;
  const std::string what = "value of " + f.name;
  std::string bytes;
  Value v;
  switch (f.type) {
    case FieldType::kAlpha: {
      v.kind = Value::Kind::kText;
      v.bytes = TextOrThrow(table, stand_in, text, what);
      break;
    }
    case FieldType::kShort: case FieldType::kLong: case FieldType::kAutoInc:
      v.kind = Value::Kind::kInteger;
      v.integer = NumberOrThrow<int64_t>(text, what);
      break;
    case FieldType::kNumber: case FieldType::kCurrency:
      v.kind = Value::Kind::kFloat;
      v.real = NumberOrThrow<double>(text, what);
      break;
    case FieldType::kBcd:
      v.kind = Value::Kind::kBcd;
      v.bytes = text;
      break;
    case FieldType::kLogical:
      if (text != "true" && text != "false") throw UsageError(what + " must be true or false");
      v.kind = Value::Kind::kBool;
      v.boolean = text == "true";
      break;
    case FieldType::kDate: {
      auto day = tableexport::ParseDate(text);
      if (!day) throw UsageError(what + " must be a date YYYY-MM-DD, not '" + text + "'");
      v.kind = Value::Kind::kDate;
      v.integer = *day;
      break;
    }
    case FieldType::kTime: {
      auto ms = tableexport::ParseTime(text);
      if (!ms) throw UsageError(what + " must be a time HH:MM:SS[.mmm], not '" + text + "'");
      v.kind = Value::Kind::kTime;
      v.integer = *ms;
      break;
    }
    case FieldType::kTimestamp: {
      auto stamp = tableexport::ParseTimestamp(text);
      if (!stamp)
        throw UsageError(what + " must be YYYY-MM-DDTHH:MM:SS[.mmm], not '" + text + "'");
      v.kind = Value::Kind::kTimestamp;
      v.real = *stamp;
      break;
    }
    case FieldType::kBytes:
      v.kind = Value::Kind::kBytes;
      v.bytes = HexOrThrow(text, what);
      break;
    default:
      throw ToolError("field " + f.name + " of type " + paradox::FieldTypeName(f.type) +
                      " cannot be given on the command line");
  }
  paradox::Status s = paradox::EncodeField(f, v, &bytes);
  if (!s.ok()) throw ToolError(what + ": " + s.message());
  return bytes;
}

}  // namespace

int RunAppend(const Invocation& given) {
  bool raw = false;
  const Invocation inv = WithoutFlag(given, "--raw", &raw);
  if (inv.args.empty()) throw UsageError("TABLE is needed");
  for (const std::string& arg : inv.args)
    if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option " + arg);
  auto table = OpenTableOrThrow(inv.args[0], inv, true);
  const paradox::TableInfo& info = table->info();
  const bool stand_in =
      inv.code_page == 0 && info.code_page != 0 && info.used_code_page != info.code_page;
  std::vector<paradox::FieldUpdate> values;
  std::vector<std::unique_ptr<ValueFile>> files;  // the @PATH values' sources
  for (size_t i = 1; i < inv.args.size(); ++i) {
    const std::string& a = inv.args[i];
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("'" + a + "' must be FIELD=VALUE");
    int field = FieldIndexOrThrow(*table, a.substr(0, eq));
    for (const paradox::FieldUpdate& earlier : values)
      if (earlier.field == field)
        throw UsageError("field " + table->fields()[field].name + " is given twice");
    const paradox::Field& f = table->fields()[field];
    paradox::FieldUpdate update{field, {}, nullptr};
    if (f.is_blob()) {
      files.emplace_back();
      EncodeBlob(*table, stand_in, raw, f, a.substr(eq + 1), &update, &files.back());
    } else {
      update.bytes = Encode(*table, stand_in, f, a.substr(eq + 1));
    }
    values.push_back(std::move(update));
  }
  paradox::Status s = table->AppendRecord(values);
  if (!s.ok()) throw ToolError(s.message());
  return kExitOk;
}

}  // namespace pdxtool
