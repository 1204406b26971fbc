// What several benchmarks share: where the sample tables are, and reading a
// whole table the way a viewer going through it does.
#pragma once

#include <cstdint>
#include <string>

#include "paradox/paradox_table.h"

namespace bench_support {

// A sample table's path under $LORVANE_SAMPLES (else the build's samples
// folder); empty when it is not there.
std::string SamplePath(const std::string& relative);

struct ReadTotals {
  int64_t records = 0;
  int64_t record_bytes = 0;
  int64_t blob_bytes = 0;
};

// Opens the table and reads every record, decodes every value and reads
// every BLOB, adding to `totals`. The first failure ends it, its reason in
// `*error`.
bool ReadWholeTable(const std::string& path, const paradox::OpenOptions& options, ReadTotals* totals,
                    std::string* error);

}  // namespace bench_support
