// `pdxtool export` of the bench tables into a new SQLite database, against
// `pdxtool dump` of the same table (dump_bench.cc): the whole process each
// time, with its peak memory as a counter, which must not grow with the
// table.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_tables.h"

namespace {

// Runs pdxtool with `args`, output to /dev/null; the child's peak resident
// set in KiB, or -1 when it failed.
long RunPdxtool(std::vector<std::string> args) {
  args.insert(args.begin(), PDXTOOL_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A child's peak counts what it inherited at fork until exec: the free heap
  // this process keeps after building tables would show as pdxtool's.
  malloc_trim(0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void Run(benchmark::State& state, const std::vector<std::string>& args, const std::string& out) {
  long peak = 0;
  for (auto _ : state) {
    std::filesystem::remove(out);
    const long kib = RunPdxtool(args);
    if (kib < 0) return state.SkipWithError("pdxtool failed");
    peak = std::max(peak, kib);
  }
  std::filesystem::remove(out);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}

void BM_PdxtoolExportSqlite(benchmark::State& state) {
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  const std::string out = (std::filesystem::temp_directory_path() / "lorvane-export-bench.sqlite").string();
  Run(state, {"export", path, out}, out);
}
BENCHMARK(BM_PdxtoolExportSqlite)->Arg(10)->Arg(bench::kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PdxtoolExportCsv(benchmark::State& state) {
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  const std::string out = (std::filesystem::temp_directory_path() / "lorvane-export-bench.csv").string();
  Run(state, {"export", path, out}, out);
}
BENCHMARK(BM_PdxtoolExportCsv)->Arg(bench::kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Dump's peak memory, for the same comparison (its time is in dump_bench.cc).
void BM_PdxtoolDumpPeak(benchmark::State& state) {
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  Run(state, {"dump", path}, "");
}
BENCHMARK(BM_PdxtoolDumpPeak)->Arg(bench::kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
