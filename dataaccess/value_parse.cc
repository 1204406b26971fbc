#include "dataaccess/value_parse.h"

#include <string>

#include "dataaccess/binary_text.h"
#include "dataaccess/database_error.h"
#include "dataaccess/memo_text.h"
#include "dataaccess/readable_bytes.h"
#include "dataaccess/status_error.h"
#include "export/calendar.h"
#include "paradox/value_codec.h"

namespace {

// Non-BLOB values typed as text: the inverse of ValueText for the kinds a
// user may reasonably type. Empty text is NULL.
paradox::Value ParseValue(const paradox::Field& f, const QString& text, const QString& name,
                          const paradox::CodePage& cp) {
  using paradox::FieldType;
  using Kind = paradox::Value::Kind;
  paradox::Value v;
  const QString t = text.trimmed();
  if (t.isEmpty()) return v;
  bool ok = true;
  switch (f.type) {
    case FieldType::kAlpha: {
      std::string bytes;
      paradox::Status s = cp.FromUtf8(text.toStdString(), &bytes);
      if (!s.ok()) throw EDatabaseError(QString("Field '%1': %2").arg(name, StatusMessage(s)));
      v.kind = Kind::kText;
      v.bytes = bytes;
      return v;
    }
    case FieldType::kShort:
    case FieldType::kLong:
    case FieldType::kAutoInc:
      v.kind = Kind::kInteger;
      v.integer = t.toLongLong(&ok);
      break;
    case FieldType::kNumber:
    case FieldType::kCurrency:
      v.kind = Kind::kFloat;
      v.real = t.toDouble(&ok);
      break;
    case FieldType::kLogical:
      v.kind = Kind::kBool;
      ok = t.compare("True", Qt::CaseInsensitive) == 0 || t.compare("False", Qt::CaseInsensitive) == 0;
      v.boolean = t.compare("True", Qt::CaseInsensitive) == 0;
      break;
    case FieldType::kDate: {
      // The calendar the cells are shown in, so every shown date reads back.
      const std::optional<int64_t> day = tableexport::ParseDate(t.toStdString());
      ok = day.has_value();
      v.kind = Kind::kDate;
      v.integer = day.value_or(0);
      break;
    }
    case FieldType::kTime: {
      // "hh:mm" too, as a shorthand for the full minute.
      const std::string clock = t.toStdString() + (t.count(':') == 1 ? ":00" : "");
      const std::optional<int64_t> ms = tableexport::ParseTime(clock);
      ok = ms.has_value();
      v.kind = Kind::kTime;
      v.integer = ms.value_or(0);
      break;
    }
    default:
      throw EDatabaseError(NoTextRefusal(name));
  }
  if (!ok) throw EDatabaseError(QString("'%1' is not a valid value for field '%2'").arg(text, name));
  return v;
}

}  // namespace

QString FormattedMemoRefusal() { return QStringLiteral("Formatted memo fields cannot be edited as text"); }

QString NoTextRefusal(const QString& field_name) {
  return QString("Field '%1' cannot be edited as text").arg(field_name);
}

QString TooLargeForTextRefusal(const QString& field_name, qint64 length) {
  return QString("Field '%1' holds %2 MB, too much to show as text: use Export value… and Import file…")
      .arg(field_name)
      .arg((length + (1 << 19)) >> 20);
}

std::optional<std::string> ParseFieldText(const TTypedValue& typed, const QString& text) {
  using paradox::FieldType;
  const paradox::Field& f = typed.field;
  const QString& name = typed.name;
  switch (f.type) {
    case FieldType::kMemo:
      if (NormalizeLineEnds(text) == NormalizeLineEnds(typed.shown_text())) return std::nullopt;
      return EncodeMemoText(text, typed.current_value(), typed.code_page, name);
    case FieldType::kFmtMemo:
      if (NormalizeLineEnds(text) == NormalizeLineEnds(typed.shown_text())) return std::nullopt;
      throw EDatabaseError(FormattedMemoRefusal());
    case FieldType::kBinary:
      return BinaryBytes(text, name);
    case FieldType::kGraphic:
    case FieldType::kOle:
      if (text == typed.shown_text()) return std::nullopt;
      throw EDatabaseError(NoTextRefusal(name));
    case FieldType::kBytes:
      return ReadableToBytes(text, static_cast<int>(f.width), name);
    default: {
      if (text == typed.shown_text()) return std::nullopt;
      paradox::Value value = ParseValue(f, text, name, typed.code_page);
      std::string raw(f.width, '\0');
      if (!value.is_null()) {
        paradox::Status s = paradox::EncodeField(f, value, &raw);
        if (!s.ok()) throw EDatabaseError(QString("Field '%1': %2").arg(name, StatusMessage(s)));
      }
      return raw;
    }
  }
}
