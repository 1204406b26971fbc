// What one record costs at 10, 1,000,000 and 10,000,000 records: opening
// the table, opening it and reading one record at random with its memo,
// and whole `pdxtool blob` and `set-blob` processes. Each should cost about
// the same at every size; compare the 10M figures with the 10-record ones.
// `set-blob` changes the cached tables (one memo per run of it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "paradox/paradox_table.h"

extern char** environ;

namespace {

constexpr int64_t kSizes[] = {10, 1000000, 10000000};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

void BM_OpenTable(benchmark::State& state) {
  const std::string path = bench::ScaleTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  for (auto _ : state) {
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, {}, &t).ok()) return state.SkipWithError("open failed");
    benchmark::DoNotOptimize(t->record_count());
  }
}
BENCHMARK(BM_OpenTable)->Apply(Sizes);

void BM_OpenAndReadOneRecord(benchmark::State& state) {
  const std::string path = bench::ScaleTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  std::mt19937_64 rng(7);
  std::string record, memo;
  for (auto _ : state) {
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, {}, &t).ok()) return state.SkipWithError("open failed");
    const uint64_t i = rng() % t->record_count();
    if (!t->ReadRecord(i, &record).ok() || !t->ReadBlob(record, 2, &memo).ok())
      return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(memo);
  }
}
BENCHMARK(BM_OpenAndReadOneRecord)->Apply(Sizes);

#ifdef PDXTOOL_PATH

// Runs pdxtool with `args`, its output thrown away; its exit status. Adds
// the process's CPU time (user and system) to `*cpu_us`: on a busy machine
// it varies far less than the time the process takes.
int RunPdxtool(const std::vector<std::string>& args, double* cpu_us) {
  std::vector<char*> argv;
  std::string tool = PDXTOOL_PATH;
  argv.push_back(tool.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return -1;
  *cpu_us += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + usage.ru_utime.tv_usec +
             usage.ru_stime.tv_usec;
  return WEXITSTATUS(status);
}

void BM_PdxtoolBlob(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = bench::ScaleTable(n);
  if (path.empty()) return state.SkipWithError("could not build the table");
  std::mt19937_64 rng(11);
  double cpu_us = 0;
  for (auto _ : state) {
    const std::string recno = std::to_string(rng() % n + 1);
    if (RunPdxtool({"blob", path, recno, "Notes"}, &cpu_us) != 0)
      return state.SkipWithError("pdxtool blob failed");
  }
  state.counters["process_cpu_us"] = benchmark::Counter(cpu_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PdxtoolBlob)->Apply(Sizes);

// 150 bytes into the memo of a random record, two values in turn so that
// every run stores one.
void BM_PdxtoolSetBlob(benchmark::State& state) {
  const int64_t n = state.range(0);
  const std::string path = bench::ScaleTable(n);
  if (path.empty()) return state.SkipWithError("could not build the table");
  std::string values[2];
  for (int k = 0; k < 2; ++k) {
    values[k] = (bench::CacheDir() / ("memo-150-" + std::to_string(k))).string();
    std::ofstream(values[k], std::ios::binary) << std::string(150, static_cast<char>('a' + k));
  }
  std::mt19937_64 rng(13);
  int turn = 0;
  double cpu_us = 0;
  for (auto _ : state) {
    const std::string recno = std::to_string(rng() % n + 1);
    if (RunPdxtool({"set-blob", path, recno, "Notes", values[turn ^= 1]}, &cpu_us) != 0)
      return state.SkipWithError("pdxtool set-blob failed");
  }
  state.counters["process_cpu_us"] = benchmark::Counter(cpu_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PdxtoolSetBlob)->Apply(Sizes);

// Copies of the scale tables for the appends and deletes below, made once
// per run and removed at its end: they must not leave the cached tables
// changed if cut short.
class ChangeableCopies {
 public:
  ~ChangeableCopies() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string Of(int64_t n) {
    namespace fs = std::filesystem;
    const std::string cached = bench::ScaleTable(n);
    if (cached.empty()) return "";
    if (dir_.empty()) dir_ = fs::temp_directory_path() / ("lorvane-open-bench-" + std::to_string(::getpid()));
    const fs::path dir = dir_ / std::to_string(n);
    const fs::path db = dir / "BENCH.DB";
    if (fs::exists(db)) return db.string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const char* ext : {".DB", ".MB"}) {
      fs::path from(cached);
      from.replace_extension(ext);
      fs::copy_file(from, dir / from.filename(), fs::copy_options::overwrite_existing, ec);
      if (ec) return "";
    }
    return db.string();
  }

 private:
  std::filesystem::path dir_;
};

// The first change of a process on a table just opened: `pdxtool append`
// of a record, or `pdxtool delete` of the last one (the other command runs
// untimed in between, so the table stays as it was: packed, its chain
// assumed when opened, walked by the change).
void AppendOrDelete(benchmark::State& state, bool time_delete) {
  const int64_t n = state.range(0);
  static ChangeableCopies copies;
  const std::string path = copies.Of(n);
  if (path.empty()) return state.SkipWithError("could not copy the table");
  const std::string last = std::to_string(n + 1);
  double cpu_us = 0, untimed_us = 0;
  for (auto _ : state) {
    if (time_delete) state.PauseTiming();
    if (RunPdxtool({"append", path, "Id=" + last, "Name=added"}, time_delete ? &untimed_us : &cpu_us) != 0)
      return state.SkipWithError("pdxtool append failed");
    if (time_delete) state.ResumeTiming(); else state.PauseTiming();
    if (RunPdxtool({"delete", path, last}, time_delete ? &cpu_us : &untimed_us) != 0)
      return state.SkipWithError("pdxtool delete failed");
    if (!time_delete) state.ResumeTiming();
  }
  state.counters["process_cpu_us"] = benchmark::Counter(cpu_us, benchmark::Counter::kAvgIterations);
}
void BM_PdxtoolAppend(benchmark::State& state) { AppendOrDelete(state, false); }
void BM_PdxtoolDeleteLast(benchmark::State& state) { AppendOrDelete(state, true); }
BENCHMARK(BM_PdxtoolAppend)->Apply(Sizes);
BENCHMARK(BM_PdxtoolDeleteLast)->Apply(Sizes);

// The whole-process floor: pdxtool showing its usage.
void BM_PdxtoolNothing(benchmark::State& state) {
  double cpu_us = 0;
  for (auto _ : state) benchmark::DoNotOptimize(RunPdxtool({"--help"}, &cpu_us));
  state.counters["process_cpu_us"] = benchmark::Counter(cpu_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PdxtoolNothing)->Unit(benchmark::kMicrosecond);

#endif  // PDXTOOL_PATH

}  // namespace
