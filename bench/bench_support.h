// What several benchmarks share: where the sample tables are, and reading a
// whole table the way a viewer going through it does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One run of a program as a child process: whether it exited with 0, its
// wall and CPU time (user + system, seconds) and its own peak resident set.
struct ChildRun {
  bool ok = false;
  double wall = 0;
  double cpu = 0;
  long peak_kib = 0;
};

// Runs `args` (args[0] the program's path) with its standard output into
// `out_path` (/dev/null when empty). The free heap is given back first: a
// child's peak counts what it inherited at fork until exec.
ChildRun RunChild(std::vector<std::string> args, const std::string& out_path = "");

double Median(std::vector<double> values);

}  // namespace bench_support
