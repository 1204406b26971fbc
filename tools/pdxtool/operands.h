// Checking a command's operands before it does anything.
#pragma once

#include <cstddef>

#include "tools/pdxtool/command.h"

namespace pdxtool {

// Throws UsageError unless `inv` holds exactly `count` operands and no
// option: "unknown option X", `missing` when there are fewer, "too many
// operands" when there are more.
void ExpectOperands(const Invocation& inv, size_t count, const char* missing);

}  // namespace pdxtool
