// One field of one record in the forms that leave the engine, as a value
// that owns its bytes: what dump writes as JSON. Exports read the same
// forms without copies through RowReader (columns.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/status.h"
#include "paradox/paradox_table.h"

namespace tableexport {

struct Cell {
  enum class Kind : uint8_t {
    kNull,
    kInteger,  // Short, Long, AutoInc; a time outside one day (milliseconds)
    kReal,     // Number, Money; a timestamp too large for a date
    kBool,     // Logical
    kText,     // UTF-8: Alpha; dates, times, timestamps (calendar.h); BCD digits
    kBytes,    // a Bytes field (full width) or a BLOB value, exactly as stored
  };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string bytes;  // kText, kBytes; a scan reading into one Cell reuses it
};

// Field `field` of `record` (as Table::ReadRecord gives it). A BLOB value is
// read whole, memos included: they stay kBytes in the table's code page.
// Fails when the value cannot be decoded or its BLOB cannot be read; `cell`
// is then kNull.
paradox::Status ReadCell(const paradox::Table& table, std::string_view record, int field, Cell* cell);

// The same from `value`, field `field` of `record` as the table decoded it.
paradox::Status ToCell(const paradox::Table& table, std::string_view record, int field,
                       const paradox::ValueView& value, Cell* cell);

}  // namespace tableexport
