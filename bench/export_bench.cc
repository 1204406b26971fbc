// `pdxtool export` of the bench tables into a new SQLite database and into
// CSV, against `pdxtool dump` of the same table run side by side: the whole
// process each time, in turns, so that both see the same machine.
// Counters: `x_dump`, the median export over the median dump; `peak_MiB`
// and `dump_peak_MiB`, the children's peak resident sets, which must not
// grow with the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"

namespace {

using bench_support::ChildRun;
using bench_support::Median;

ChildRun RunPdxtool(std::vector<std::string> args) {
  args.insert(args.begin(), PDXTOOL_PATH);
  return bench_support::RunChild(args);
}

// The export of the table of `records` records to `out` (the file name
// says which kind), and a dump of it, in turns.
void ExportAgainstDump(benchmark::State& state, const std::string& out_name) {
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  const std::string out = (std::filesystem::temp_directory_path() / out_name).string();
  std::vector<double> exports, dumps;
  long peak = 0, dump_peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(out);
    // Which goes first changes every time: neither always meets a cold cache.
    ChildRun dump;
    if (exports.size() % 2 == 1) dump = RunPdxtool({"dump", path});
    state.ResumeTiming();
    const ChildRun run = RunPdxtool({"export", path, out});
    state.PauseTiming();
    if (exports.size() % 2 == 0) dump = RunPdxtool({"dump", path});
    state.ResumeTiming();
    if (!run.ok) return state.SkipWithError("pdxtool export failed");
    if (!dump.ok) return state.SkipWithError("pdxtool dump failed");
    exports.push_back(run.wall);
    dumps.push_back(dump.wall);
    peak = std::max(peak, run.peak_kib);
    dump_peak = std::max(dump_peak, dump.peak_kib);
  }
  std::filesystem::remove(out);
  state.counters["x_dump"] = Median(exports) / Median(dumps);
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
  state.counters["dump_peak_MiB"] = static_cast<double>(dump_peak) / 1024;
}

void BM_PdxtoolExportSqlite(benchmark::State& state) { ExportAgainstDump(state, "lorvane-export-bench.sqlite"); }
BENCHMARK(BM_PdxtoolExportSqlite)->Arg(10)->Arg(bench::kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdxtoolExportCsv(benchmark::State& state) { ExportAgainstDump(state, "lorvane-export-bench.csv"); }
BENCHMARK(BM_PdxtoolExportCsv)->Arg(bench::kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
