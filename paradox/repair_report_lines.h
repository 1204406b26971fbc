// A repair's report as lines a person reads ("records salvaged from the
// chain: 12"), for pdxtool and the window alike.
#pragma once

#include <string>
#include <vector>

#include "paradox/repair.h"

namespace paradox {

// `dry_run`: the report of a repair that wrote nothing, said so at the end.
std::vector<std::string> RepairReportLines(const RepairReport& report, bool dry_run);

}  // namespace paradox
