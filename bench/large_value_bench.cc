// Large BLOB values through pdxtool, the whole process each time, against
// copying the same bytes with the system's tools in the same run, turn
// about: `set-blob` of a 64 MB and a 250 MB value against `cp` of the value
// file, `blob` of the 250 MB value into a file against `cat` of it, and
// `export` of a table of that one value to CSV and SQLite against `cat` of
// the table's .MB. The counters give the medians of each iteration's ratio
// (CPU of the process, user + system, and wall time) and the peak resident
// memory of the pdxtool child (getrusage of the child), which must not grow
// with the value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "paradox/paradox_table.h"

namespace {

namespace fs = std::filesystem;

using bench_support::Median;

// A run's figures in the units this file reports; cpu < 0 when it failed.
struct ChildRun {
  double cpu = -1;
  double wall = -1;
  double peak_mib = 0;
};

ChildRun Run(std::vector<std::string> args, const std::string& out_path = "") {
  const bench_support::ChildRun r = bench_support::RunChild(std::move(args), out_path);
  if (!r.ok) return {};
  return {r.cpu, r.wall, static_cast<double>(r.peak_kib) / 1024};
}

fs::path WorkDir() {
  const fs::path dir = bench::CacheDir() / "large-values";
  fs::create_directories(dir);
  return dir;
}

// A fresh table of one record with an empty memo, at `db`.
bool FreshTable(const std::string& db) {
  for (const char* ext : {"DB", "MB"}) fs::remove(db.substr(0, db.size() - 2) + ext);
  paradox::TableSpec layout;
  layout.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Note", paradox::FieldType::kMemo, 20}};
  if (!paradox::CreateTable(db, layout).ok()) return false;
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  return paradox::Table::Open(db, o, &t).ok() && t->AppendRecord({}).ok();
}

// Each iteration's pair of runs, the tool's and the yardstick's.
struct Pairs {
  std::vector<double> cpu, wall, yard_cpu, yard_wall;
  double peak = 0, yard_peak = 0;
  void Add(const ChildRun& tool, const ChildRun& yardstick) {
    cpu.push_back(tool.cpu);
    wall.push_back(tool.wall);
    yard_cpu.push_back(yardstick.cpu);
    yard_wall.push_back(yardstick.wall);
    peak = std::max(peak, tool.peak_mib);
    yard_peak = std::max(yard_peak, yardstick.peak_mib);
  }
};

void Report(benchmark::State& state, const Pairs& p) {
  std::vector<double> ratio_cpu, ratio_wall;
  for (size_t i = 0; i < p.cpu.size(); ++i) {
    ratio_cpu.push_back(p.cpu[i] / std::max(p.yard_cpu[i], 1e-3));
    ratio_wall.push_back(p.wall[i] / p.yard_wall[i]);
  }
  state.counters["ratio_cpu"] = Median(ratio_cpu);
  state.counters["ratio_wall"] = Median(ratio_wall);
  state.counters["cpu_ms"] = Median(p.cpu) * 1000;
  state.counters["yardstick_cpu_ms"] = Median(p.yard_cpu) * 1000;
  state.counters["peak_MiB"] = p.peak;
  state.counters["yardstick_peak_MiB"] = p.yard_peak;
}

// set-blob of the value file into a fresh table, turn about with `cp` of
// the file.
void BM_SetBlobAgainstCp(benchmark::State& state) {
  const std::string value = bench::ValueFile(state.range(0));
  if (value.empty()) return state.SkipWithError("cannot write the value file");
  const std::string db = (WorkDir() / "SETBLOB.DB").string();
  const std::string copy = (WorkDir() / "copy.bin").string();
  Pairs pairs;
  for (auto _ : state) {
    state.PauseTiming();
    const bool fresh = FreshTable(db);
    fs::remove(copy);
    state.ResumeTiming();
    if (!fresh) return state.SkipWithError("cannot make the table");
    const ChildRun cp = Run({"/bin/cp", value, copy});
    const ChildRun set = Run({PDXTOOL_PATH, "set-blob", db, "1", "Note", value});
    if (cp.cpu < 0 || set.cpu < 0) return state.SkipWithError("a run failed");
    pairs.Add(set, cp);
  }
  fs::remove(copy);
  Report(state, pairs);
}
BENCHMARK(BM_SetBlobAgainstCp)->Arg(64)->Arg(250)->Iterations(9)->Unit(benchmark::kMillisecond);

// blob of a 250 MB value into a file, turn about with `cat` of the value
// file into a file.
void BM_BlobToFileAgainstCat(benchmark::State& state) {
  const std::string value = bench::ValueFile(state.range(0));
  if (value.empty()) return state.SkipWithError("cannot write the value file");
  const std::string db = (WorkDir() / "BLOBOUT.DB").string();
  if (!FreshTable(db) || Run({PDXTOOL_PATH, "set-blob", db, "1", "Note", value}).cpu < 0)
    return state.SkipWithError("cannot make the table");
  const std::string out = (WorkDir() / "out.bin").string();
  Pairs pairs;
  for (auto _ : state) {
    const ChildRun cat = Run({"/bin/cat", value}, out);
    const ChildRun blob = Run({PDXTOOL_PATH, "blob", db, "1", "Note"}, out);
    if (cat.cpu < 0 || blob.cpu < 0) return state.SkipWithError("a run failed");
    pairs.Add(blob, cat);
  }
  fs::remove(out);
  Report(state, pairs);
}
BENCHMARK(BM_BlobToFileAgainstCat)->Arg(250)->Iterations(9)->Unit(benchmark::kMillisecond);

// export of a table of one 250 MB binary value into CSV (base64) or a new
// SQLite database, turn about with `cat` of the table's .MB into a file.
void ExportAgainstCat(benchmark::State& state, const std::string& out_name) {
  const std::string db = bench::OneValueTable(state.range(0));
  if (db.empty()) return state.SkipWithError("cannot make the table");
  const std::string mb = db.substr(0, db.size() - 2) + "MB";
  const std::string out = (WorkDir() / out_name).string();
  const std::string copy = (WorkDir() / "out.bin").string();
  Pairs pairs;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
    // Which goes first changes every time: neither always meets a cold cache.
    const bool cat_first = pairs.cpu.size() % 2 == 0;
    ChildRun cat, exported;
    if (cat_first) cat = Run({"/bin/cat", mb}, copy);
    exported = Run({PDXTOOL_PATH, "export", db, out});
    if (!cat_first) cat = Run({"/bin/cat", mb}, copy);
    if (cat.cpu < 0 || exported.cpu < 0) return state.SkipWithError("a run failed");
    pairs.Add(exported, cat);
  }
  fs::remove(out);
  fs::remove(copy);
  Report(state, pairs);
}

void BM_ExportOneValueCsvAgainstCat(benchmark::State& state) { ExportAgainstCat(state, "one-value.csv"); }
BENCHMARK(BM_ExportOneValueCsvAgainstCat)->Arg(250)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ExportOneValueSqliteAgainstCat(benchmark::State& state) { ExportAgainstCat(state, "one-value.sqlite"); }
BENCHMARK(BM_ExportOneValueSqliteAgainstCat)->Arg(250)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
