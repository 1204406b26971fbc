#include "dataaccess/value_text.h"

#include <optional>
#include <string>

#include "dataaccess/readable_bytes.h"
#include "export/calendar.h"

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A time outside one day has no clock text: its milliseconds are shown.
QString TimeText(int64_t ms) {
  const std::optional<std::string> text = tableexport::FormatTime(ms);
  return text ? Utf8(*text) : QString::number(ms);
}

}  // namespace

QString ValueText(const paradox::Value& value, const paradox::CodePage& code_page) {
  using Kind = paradox::Value::Kind;
  switch (value.kind) {
    case Kind::kNull:
      return QString();
    case Kind::kText:
      return QString::fromStdString(code_page.ToUtf8(value.bytes));
    case Kind::kInteger:
      return QString::number(value.integer);
    case Kind::kFloat:
      return QString::number(value.real, 'g', 15);
    case Kind::kBool:
      return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::kDate:
      return Utf8(tableexport::FormatDate(value.integer));
    case Kind::kTime:
      return TimeText(value.integer);
    case Kind::kTimestamp: {
      // The calendar's text, with a space between date and time as cells
      // and editors show it.
      const std::optional<std::string> text = tableexport::FormatTimestamp(value.real);
      if (!text) return QString::number(value.real, 'g', 17);
      QString shown = Utf8(*text);
      shown[shown.indexOf(QLatin1Char('T'))] = QLatin1Char(' ');
      return shown;
    }
    case Kind::kBcd:
      return QString::fromStdString(value.bytes);
    case Kind::kBytes:
      return BytesToReadable(value.bytes);
    case Kind::kBlob:
      return QString();
  }
  return QString();
}
