#include "export/calendar.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace tableexport {
namespace {

namespace chr = std::chrono;

constexpr int64_t kMsPerDay = 86400000;
// Day numbers count 0001-01-01 as day 1.
constexpr int64_t kDayZero =
    chr::sys_days{chr::year{1} / chr::January / 1}.time_since_epoch().count() - 1;
// The Gregorian calendar repeats every 400 years.
constexpr int64_t kDaysPer400Years = 146097;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The whole of `text` as a non-negative number of exactly `digits` digits
// (at least `digits` when `at_least`).
std::optional<int> Digits(std::string_view text, size_t digits, bool at_least = false) {
  if (at_least ? text.size() < digits : text.size() != digits) return std::nullopt;
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

std::string FormatDate(int64_t day_number) {
  // std::chrono's years stop at +-32767; tables hold day numbers far beyond,
  // so whole 400-year cycles are counted apart.
  const int64_t since_epoch = day_number + kDayZero;
  const int64_t cycles = FloorDiv(since_epoch, kDaysPer400Years);
  const chr::year_month_day ymd{chr::sys_days{chr::days{since_epoch - cycles * kDaysPer400Years}}};
  const long long y = static_cast<int>(ymd.year()) + cycles * 400;
  const unsigned m = static_cast<unsigned>(ymd.month()), d = static_cast<unsigned>(ymd.day());
  char buf[48];
  if (y < 0)
    std::snprintf(buf, sizeof(buf), "-%04lld-%02u-%02u", -y, m, d);
  else
    std::snprintf(buf, sizeof(buf), "%04lld-%02u-%02u", y, m, d);
  return buf;
}

std::optional<std::string> FormatTime(int64_t ms) {
  if (ms < 0 || ms >= kMsPerDay) return std::nullopt;
  const chr::hh_mm_ss<chr::milliseconds> t{chr::milliseconds{ms}};
  char buf[32];
  int n = std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", static_cast<int>(t.hours().count()),
                        static_cast<int>(t.minutes().count()), static_cast<int>(t.seconds().count()));
  if (t.subseconds().count() != 0)
    std::snprintf(buf + n, sizeof(buf) - n, ".%03d", static_cast<int>(t.subseconds().count()));
  return std::string(buf);
}

std::optional<std::string> FormatTimestamp(double value) {
  // Past +-2^53 ms a double no longer holds whole milliseconds; such values
  // (hundreds of thousands of years away) are not timestamps anyone wrote.
  if (!std::isfinite(value) || std::fabs(value) > 9007199254740992.0) return std::nullopt;
  const int64_t total = std::llround(value);
  const int64_t day = FloorDiv(total, kMsPerDay);
  return FormatDate(day) + "T" + *FormatTime(total - day * kMsPerDay);
}

std::optional<int64_t> ParseDate(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos || text.size() != dash + 6 || text[dash + 3] != '-')
    return std::nullopt;
  const auto y = Digits(text.substr(0, dash), 4, true);
  const auto m = Digits(text.substr(dash + 1, 2), 2);
  const auto d = Digits(text.substr(dash + 4, 2), 2);
  if (!y || !m || !d || *y > 32767) return std::nullopt;
  const chr::year_month_day ymd{chr::year{negative ? -*y : *y}, chr::month{static_cast<unsigned>(*m)},
                                chr::day{static_cast<unsigned>(*d)}};
  if (!ymd.ok()) return std::nullopt;
  return chr::sys_days{ymd}.time_since_epoch().count() - kDayZero;
}

std::optional<int64_t> ParseTime(std::string_view text) {
  if (text.size() != 8 && !(text.size() == 12 && text[8] == '.')) return std::nullopt;
  if (text[2] != ':' || text[5] != ':') return std::nullopt;
  const auto h = Digits(text.substr(0, 2), 2);
  const auto m = Digits(text.substr(3, 2), 2);
  const auto s = Digits(text.substr(6, 2), 2);
  const auto ms = text.size() == 12 ? Digits(text.substr(9), 3) : std::optional<int>(0);
  if (!h || !m || !s || !ms || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return chr::milliseconds{chr::hours{*h} + chr::minutes{*m} + chr::seconds{*s} +
                           chr::milliseconds{*ms}}
      .count();
}

std::optional<double> ParseTimestamp(std::string_view text) {
  const size_t t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  const auto day = ParseDate(text.substr(0, t));
  const auto ms = ParseTime(text.substr(t + 1));
  if (!day || !ms) return std::nullopt;
  return static_cast<double>(*day * kMsPerDay + *ms);
}

}  // namespace tableexport
