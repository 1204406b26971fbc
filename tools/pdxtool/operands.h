// Checking a command's operands before it does anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/pdxtool/command.h"

namespace pdxtool {

// Throws UsageError unless `inv` holds exactly `count` operands and no
// option: "unknown option X", `missing` when there are fewer, "too many
// operands" when there are more.
void ExpectOperands(const Invocation& inv, size_t count, const char* missing);

// `inv` without the flag `flag` among its operands; `*present` tells
// whether it was there.
Invocation WithoutFlag(const Invocation& inv, std::string_view flag, bool* present);

// The whole of `text` as a decimal number without a sign; nullopt for any
// other text and for numbers beyond 64 bits.
std::optional<uint64_t> ParseUnsigned(std::string_view text);

}  // namespace pdxtool
