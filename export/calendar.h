// Text forms of the engine's date and time values, both ways.
//
// Dates are day numbers in the proleptic Gregorian calendar (0001-01-01 = 1).
// Tables do hold day numbers <= 0; they are shown with astronomical year
// numbering (day 0 = "0000-12-31", day -366 = "-0001-12-31"), so every value
// has a text and none is lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tableexport {

// "YYYY-MM-DD" (the year is wider or signed outside 0000..9999).
std::string FormatDate(int64_t day_number);
// "HH:MM:SS", plus ".mmm" when the milliseconds are not zero; nullopt
// outside one day (0 .. 86399999 ms).
std::optional<std::string> FormatTime(int64_t milliseconds);
// "YYYY-MM-DDTHH:MM:SS[.mmm]" of day_number * 86400000 + milliseconds;
// nullopt when not finite or too large for a date.
std::optional<std::string> FormatTimestamp(double value);

// The day number of "YYYY-MM-DD" as FormatDate writes it (at least four
// year digits, a '-' before the year for years before 0, years -32767 to
// 32767); nullopt for any other text or a day the month does not have.
std::optional<int64_t> ParseDate(std::string_view text);
// Milliseconds since midnight of "HH:MM:SS" or "HH:MM:SS.mmm" (00:00:00 to
// 23:59:59.999); nullopt for any other text.
std::optional<int64_t> ParseTime(std::string_view text);
// The value of "YYYY-MM-DDTHH:MM:SS[.mmm]"; nullopt for any other text.
std::optional<double> ParseTimestamp(std::string_view text);

}  // namespace tableexport
