// Where pdxtool gets a table's password: never from the command line,
// which every user of the machine can read (ps, /proc).
#pragma once

#include <string>

#include "tools/pdxtool/command.h"

namespace pdxtool {

// The first line of the --password-file (- = standard input); without that
// option, asked on the terminal without echo when standard input is one
// (`prompt`, on standard error). Otherwise ToolError(`refusal`).
std::string PasswordOrThrow(const Invocation& inv, const std::string& prompt,
                            const std::string& refusal);

// A new password, for protecting a table: as above, but asked twice on a
// terminal, and never empty.
std::string NewPasswordOrThrow(const Invocation& inv, const std::string& prompt,
                               const std::string& refusal);

}  // namespace pdxtool
