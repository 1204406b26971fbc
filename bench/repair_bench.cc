// `pdxtool repair` of the 1M-record bench table with its block chain cut
// in the middle (half its records then come from cut-off blocks), beside
// `pdxtool dump` of the same table and `cp` of its files, alternated in
// each iteration, medians compared. Counters: repair's median against
// dump's (`x_dump`) and cp's (`x_cp`), and the children's peak resident
// sets, which must not grow with the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "paradox/coding.h"
#include "paradox/header.h"

namespace {

namespace fs = std::filesystem;

using bench_support::ChildRun;
using bench_support::Median;

ChildRun RunPdxtool(std::vector<std::string> args) {
  args.insert(args.begin(), PDXTOOL_PATH);
  return bench_support::RunChild(args);
}

// Zeroes the next link of the block halfway along the chain of a packed
// table (its chain runs 1, 2, ..., N).
bool CutChainInTheMiddle(const std::string& db) {
  std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
  char head[0x58];
  if (!f.read(head, sizeof head)) return false;
  const uint32_t header_size = paradox::GetU16LE(head + paradox::hdr::kHeaderSize);
  const uint32_t block_size = uint32_t{static_cast<uint8_t>(head[paradox::hdr::kBlockSizeCode])} * 1024;
  const uint32_t blocks = paradox::GetU16LE(head + paradox::hdr::kFileBlocks);
  const char zero[2] = {0, 0};
  f.seekp(header_size + uint64_t{blocks / 2 - 1} * block_size);
  return static_cast<bool>(f.write(zero, 2));
}

void BM_PdxtoolRepair(benchmark::State& state) {
  const std::string source = bench::BenchTable(state.range(0));
  if (source.empty()) return state.SkipWithError("could not build the table");
  const fs::path dir = fs::temp_directory_path() / ("lorvane-repair-bench-" + std::to_string(::getpid()));
  std::vector<double> repair, dump, cp;
  long repair_peak = 0, dump_peak = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string mb = source.substr(0, source.size() - 2) + "MB";
    ChildRun copy = bench_support::RunChild({"/bin/cp", source, mb, dir.string()});
    const std::string db = (dir / fs::path(source).filename()).string();
    if (!copy.ok || !CutChainInTheMiddle(db)) return state.SkipWithError("could not copy the table");
    ChildRun r = RunPdxtool({"repair", db});
    if (!r.ok) return state.SkipWithError("pdxtool repair failed");
    ChildRun d = RunPdxtool({"dump", source});
    if (!d.ok) return state.SkipWithError("pdxtool dump failed");
    cp.push_back(copy.wall);
    repair.push_back(r.wall);
    dump.push_back(d.wall);
    repair_peak = std::max(repair_peak, r.peak_kib);
    dump_peak = std::max(dump_peak, d.peak_kib);
  }
  fs::remove_all(dir);
  state.counters["repair_x_dump"] = Median(repair) / Median(dump);
  state.counters["repair_x_cp"] = Median(repair) / Median(cp);
  state.counters["repair_s"] = Median(repair);
  state.counters["dump_s"] = Median(dump);
  state.counters["cp_s"] = Median(cp);
  state.counters["repair_peak_MiB"] = static_cast<double>(repair_peak) / 1024;
  state.counters["dump_peak_MiB"] = static_cast<double>(dump_peak) / 1024;
}
BENCHMARK(BM_PdxtoolRepair)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
