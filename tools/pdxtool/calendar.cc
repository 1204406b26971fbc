#include "tools/pdxtool/calendar.h"

#include <cmath>
#include <cstdio>

namespace pdxtool {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day number 0 (0000-12-31) counted from 0000-03-01, where the era
// arithmetic below starts its years.
constexpr int64_t kDayZeroFromMarchFirst = 305;

// Gregorian date of a day counted from 0000-03-01 (400-year eras of 146097 days).
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                    // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                  // [0, 11], March = 0
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

}  // namespace

std::string FormatDate(int64_t day_number) {
  int64_t y;
  int m, d;
  CivilFromDays(day_number + kDayZeroFromMarchFirst, &y, &m, &d);
  char buf[48];
  if (y < 0)
    std::snprintf(buf, sizeof(buf), "-%04lld-%02d-%02d", static_cast<long long>(-y), m, d);
  else
    std::snprintf(buf, sizeof(buf), "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
  return buf;
}

std::optional<std::string> FormatTime(int64_t ms) {
  if (ms < 0 || ms >= kMsPerDay) return std::nullopt;
  char buf[32];
  int64_t s = ms / 1000;
  int n = std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", static_cast<int>(s / 3600),
                        static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  if (ms % 1000 != 0) std::snprintf(buf + n, sizeof(buf) - n, ".%03d", static_cast<int>(ms % 1000));
  return std::string(buf);
}

std::optional<std::string> FormatTimestamp(double value) {
  // Past +-2^53 ms a double no longer holds whole milliseconds; such values
  // (hundreds of thousands of years away) are not timestamps anyone wrote.
  if (!std::isfinite(value) || std::fabs(value) > 9007199254740992.0) return std::nullopt;
  int64_t total = std::llround(value);
  int64_t day = total / kMsPerDay;
  int64_t ms = total % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --day;
  }
  return FormatDate(day) + "T" + *FormatTime(ms);
}

}  // namespace pdxtool
