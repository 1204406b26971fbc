// A decoded field value. Empty (NULL) is its own kind, distinct from zero or
// an empty string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace paradox {

struct Value {
  enum class Kind : uint8_t {
    kNull,
    kText,       // Alpha: `bytes` holds the code-page bytes up to the first NUL
    kInteger,    // Short, Long, AutoInc: `integer`
    kFloat,      // Number, Currency: `real`
    kBool,       // Logical: `boolean`
    kDate,       // `integer` = day number, 0001-01-01 = 1 (proleptic Gregorian)
    kTime,       // `integer` = milliseconds since midnight
    kTimestamp,  // `real` = day number * 86400000 + milliseconds of the day
    kBcd,        // `bytes` = decimal text such as "-1.23"
    kBytes,      // Bytes: `bytes` = the field's raw bytes, full width
    kBlob,       // M B F O G: `integer` = length; the bytes come from Table::ReadBlob
  };

  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string bytes;

  bool is_null() const { return kind == Kind::kNull; }
};

// The same value with its bytes borrowed instead of owned, so that decoding
// into one allocates nothing: `bytes` points into the field's raw bytes
// (kText, kBytes) or into the view's own room (kBcd). It lives no longer
// than those raw bytes, and is not copied since a copy's BCD digits would
// point into the original.
struct ValueView {
  ValueView() = default;
  ValueView(const ValueView&) = delete;
  ValueView& operator=(const ValueView&) = delete;

  Value::Kind kind = Value::Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string_view bytes;
  // A BCD value's text: sign, at most 32 digits, a point, a leading 0.
  char bcd_text[36];
};

}  // namespace paradox
