// Read-path costs: a whole real table, and Open / ReadRecord on synthetic
// tables of 10 to 10,000,000 records to show that neither grows with size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "bench/bench_support.h"
#include "paradox/paradox_table.h"
#include "tests/support/synthetic_table.h"

namespace {

// Writes (once per run) an unkeyed table of `n` records: Long + Alpha(12).
std::string SyntheticTablePath(int64_t n) {
  // Keyed by record count, so BM_Open and BM_ReadRandomRecord share one file for each size instead
  // of building it twice.
  static std::map<int64_t, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"Name", 0x01, 12}};
  layout.block_size_code = 4;
  layout.record_count = static_cast<uint64_t>(n);
  layout.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i));
    // Name starts at offset 4, after the integer. The limit of 12 includes the terminating NUL;
    // the largest number used, 9,999,999, gives "row9999999", which takes 11 bytes with it.
    std::snprintf(r + 4, 12, "row%llu", static_cast<unsigned long long>(i));
  };
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lorvane-bench-" + std::to_string(n) + ".db")).string();
  // The whole file is built in memory before it is written: at 10,000,000 records of 16 bytes,
  // that is over 160 MB.
  const std::string bytes = layout.Build();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  made[n] = path;
  return path;
}

void BM_ReadWholeSample(benchmark::State& state) {
  const std::string path = bench_support::SamplePath("rparadox/extdata/biolife.db");
  if (path.empty()) {
    state.SkipWithError("samples not found");
    return;
  }
  bench_support::ReadTotals totals;
  std::string error;
  for (auto _ : state) {
    if (!bench_support::ReadWholeTable(path, {}, &totals, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // kIsRate divides by the elapsed time, so the count must cover all iterations, as must the byte
  // total below, which takes in BLOB bytes only.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(totals.records), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(totals.blob_bytes);
}
BENCHMARK(BM_ReadWholeSample)->Unit(benchmark::kMicrosecond);

void BM_ReadAllRecordsNoBlobs(benchmark::State& state) {
  const std::string path = SyntheticTablePath(state.range(0));
  // Opened once, outside the loop, so the timing covers reading and decoding but not opening.
  std::unique_ptr<paradox::Table> t;
  if (!paradox::Table::Open(path, {}, &t).ok()) {
    state.SkipWithError("open failed");
    return;
  }
  std::string record;
  for (auto _ : state) {
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      paradox::Value v;
      // Decoding runs only if the read succeeded, and only for field 0, the integer; Name is
      // fetched with the record but never decoded.
      if (!t->ReadRecord(r, &record).ok() || !t->DecodeValue(record, 0, &v).ok()) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(t->record_count()));
}
BENCHMARK(BM_ReadAllRecordsNoBlobs)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  const std::string path = SyntheticTablePath(state.range(0));
  for (auto _ : state) {
    // Declared inside the loop, so each iteration also destroys the table and that cost is part of
    // the figure.
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, {}, &t).ok()) {
      state.SkipWithError("open failed");
      return;
    }
    benchmark::DoNotOptimize(t->record_count());
  }
}
BENCHMARK(BM_Open)->Arg(10)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

void BM_ReadRandomRecord(benchmark::State& state) {
  const std::string path = SyntheticTablePath(state.range(0));
  std::unique_ptr<paradox::Table> t;
  if (!paradox::Table::Open(path, {}, &t).ok()) {
    state.SkipWithError("open failed");
    return;
  }
  // The fixed seed makes each call draw the same sequence for a given size, which keeps runs
  // comparable.
  std::mt19937_64 rng(42);
  // Both bounds are inclusive, hence the minus one. The table must not be empty: 0 - 1 would wrap
  // to the largest unsigned value.
  std::uniform_int_distribution<uint64_t> pick(0, t->record_count() - 1);
  std::string record;
  for (auto _ : state) {
    const uint64_t i = pick(rng);
    paradox::Value v;
    if (!t->ReadRecord(i, &record).ok() || !t->DecodeValue(record, 0, &v).ok()) {
      state.SkipWithError("read failed");
      return;
    }
    // SyntheticTablePath stored each record's own index in N, so a mismatch shows that the lookup
    // landed on another record.
    if (v.integer != static_cast<int64_t>(i)) state.SkipWithError("wrong record");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ReadRandomRecord)->Arg(10)->Arg(1000000)->Arg(10000000);

}  // namespace
