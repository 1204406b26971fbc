// A copy of the CUSTOMER sample whose City index (CUSTOMER.X06) is made
// case-insensitive as the vendor engine writes such an index: its values folded to
// upper case ("LOS GATOS"), in the .X and in the .Y.
#pragma once

#include <string>

#include "tests/support/samples.h"

namespace testing_support {

// The copied .DB's path; the sample must exist.
std::string FoldedCustomerCopy(const TempDir& dir);

}  // namespace testing_support
