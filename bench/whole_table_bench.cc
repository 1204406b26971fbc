// Whole-table work as whole `pdxtool` processes, each beside `pdxtool dump`
// of the same table in the same iteration (alternated, medians compared):
// `check` of the 10M-record scale table, and `protect` then `unprotect` of a
// copy of the ~340 MB large-values table (the pair leaves the copy as it
// was). Counters: the median against dump's (`x_dump`) and the children's
// peak resident sets (wait4), which must not grow with the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"

namespace {

namespace fs = std::filesystem;

using bench_support::ChildRun;
using bench_support::Median;

ChildRun RunPdxtool(std::vector<std::string> args) {
  args.insert(args.begin(), PDXTOOL_PATH);
  return bench_support::RunChild(args);
}

struct Series {
  std::vector<double> seconds;
  long peak_kib = 0;
  bool Add(const ChildRun& r) {
    seconds.push_back(r.wall);
    peak_kib = std::max(peak_kib, r.peak_kib);
    return r.ok;
  }
};

void Report(benchmark::State& state, const std::string& name, const Series& s, const Series& dump) {
  state.counters[name + "_x_dump"] = Median(s.seconds) / Median(dump.seconds);
  state.counters[name + "_peak_MiB"] = static_cast<double>(s.peak_kib) / 1024;
}

// `pdxtool check` against `pdxtool dump` of the 10M-record table.
void BM_PdxtoolCheck(benchmark::State& state) {
  const std::string path = bench::ScaleTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  Series check, dump;
  for (auto _ : state) {
    if (!check.Add(RunPdxtool({"check", path}))) return state.SkipWithError("pdxtool check failed");
    if (!dump.Add(RunPdxtool({"dump", path}))) return state.SkipWithError("pdxtool dump failed");
  }
  Report(state, "check", check, dump);
  state.counters["dump_peak_MiB"] = static_cast<double>(dump.peak_kib) / 1024;
  state.counters["check_s"] = Median(check.seconds);
  state.counters["dump_s"] = Median(dump.seconds);
}
BENCHMARK(BM_PdxtoolCheck)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);

// `pdxtool protect` and `unprotect` of a copy of the large-values table,
// each against `pdxtool dump` of it (plain).
void BM_PdxtoolProtect(benchmark::State& state) {
  const std::string source = bench::LargeValuesTable();
  if (source.empty()) return state.SkipWithError("could not build the table");
  const fs::path dir = fs::temp_directory_path() / ("lorvane-protect-bench-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "BENCH.DB").string();
  std::error_code ec;
  fs::copy_file(source, path, ec);
  if (!ec) fs::copy_file(source.substr(0, source.size() - 2) + "MB", (dir / "BENCH.MB").string(), ec);
  const std::string password = (dir / "password").string();
  std::ofstream(password) << "secret\n";
  if (ec) return state.SkipWithError("could not copy the table");
  Series protect, unprotect, dump;
  for (auto _ : state) {
    if (!dump.Add(RunPdxtool({"dump", path}))) return state.SkipWithError("pdxtool dump failed");
    if (!protect.Add(RunPdxtool({"protect", path, "--password-file", password})))
      return state.SkipWithError("pdxtool protect failed");
    if (!unprotect.Add(RunPdxtool({"unprotect", path, "--password-file", password})))
      return state.SkipWithError("pdxtool unprotect failed");
  }
  fs::remove_all(dir);
  Report(state, "protect", protect, dump);
  Report(state, "unprotect", unprotect, dump);
  state.counters["dump_peak_MiB"] = static_cast<double>(dump.peak_kib) / 1024;
  state.counters["dump_s"] = Median(dump.seconds);
}
BENCHMARK(BM_PdxtoolProtect)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
