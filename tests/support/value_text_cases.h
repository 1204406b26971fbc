// Values whose text the window, dump and the exports must agree on: the
// edges of the calendar and of the clock, and an empty BCD.
#pragma once

#include <string>
#include <vector>

#include "paradox/status.h"
#include "paradox/value.h"

namespace testing_support {

struct ValueTextCase {
  const char* what;
  const char* field;     // of the table MakeValueTextTable makes
  paradox::Value value;  // kNull: the field is left empty
  const char* text;      // as dump writes it (timestamps with 'T'); nullptr: null
};

// Fields Day (date), Clock (time), Moment (timestamp), Amount (BCD).
const std::vector<ValueTextCase>& ValueTextCases();

// A new table at `path` holding one record per case, in order, with the
// case's value in its field and every other field empty.
paradox::Status MakeValueTextTable(const std::string& path);

}  // namespace testing_support
