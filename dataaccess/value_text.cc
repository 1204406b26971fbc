#include "dataaccess/value_text.h"

#include <QDate>
#include <QTime>
#include <cmath>

#include "dataaccess/readable_bytes.h"

namespace {

// Day numbers count 0001-01-01 as 1; that day is Julian day 1721426.
constexpr qint64 kJulianDayOfDayZero = 1721425;
constexpr qint64 kMsPerDay = 86400000;

QString DateText(qint64 day) {
  QDate date = QDate::fromJulianDay(kJulianDayOfDayZero + day);
  return date.isValid() ? date.toString("yyyy-MM-dd") : QString::number(day);
}

QString TimeText(qint64 ms) {
  if (ms < 0 || ms >= kMsPerDay) return QString::number(ms);
  QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  return time.toString(time.msec() ? "hh:mm:ss.zzz" : "hh:mm:ss");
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
      return DateText(value.integer);
    case Kind::kTime:
      return TimeText(value.integer);
    case Kind::kTimestamp: {
      double total = std::llround(value.real);
      qint64 day = static_cast<qint64>(std::floor(total / kMsPerDay));
      qint64 ms = static_cast<qint64>(total) - day * kMsPerDay;
      return DateText(day) + ' ' + TimeText(ms);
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
