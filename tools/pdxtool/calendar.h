// Text forms of the engine's date and time values.
//
// Dates are day numbers in the proleptic Gregorian calendar (0001-01-01 = 1).
// Tables do hold day numbers <= 0; they are shown with astronomical year
// numbering (day 0 = "0000-12-31", day -366 = "-0001-12-31"), so every value
// has a text and none is lost.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pdxtool {

// "YYYY-MM-DD" (the year is wider or signed outside 0000..9999).
std::string FormatDate(int64_t day_number);
// "HH:MM:SS", plus ".mmm" when the milliseconds are not zero; nullopt
// outside one day (0 .. 86399999 ms).
std::optional<std::string> FormatTime(int64_t milliseconds);
// "YYYY-MM-DDTHH:MM:SS[.mmm]" of day_number * 86400000 + milliseconds;
// nullopt when not finite or too large for a date.
std::optional<std::string> FormatTimestamp(double value);

}  // namespace pdxtool
