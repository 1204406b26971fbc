// Find in table over the million-record bench table (Id, Name and a memo
// per record, every 16th memo in the .MB; bench_tables.h) for a text that
// is in no record, so every value is looked at: the window's search, with
// its progress callback processing events between batches as the window
// does, side by side with `pdxtool dump` of the same table in the same
// run. Runs alternate; `x_dump` is the median search against the median
// dump. Peaks: the dump child's own, and this process's after the search
// (Qt and the table's open files included).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "bench/bench_support.h"
#include "bench/bench_tables.h"
#include "dataaccess/table.h"
#include "dataaccess/table_search.h"

namespace {

QCoreApplication& QtApp() {
  static int argc = 1;
  static char name[] = "find_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Seconds of one search for `text` from the first record; -1 on failure.
double SearchSeconds(const std::string& path, const QString& text) {
  const auto start = std::chrono::steady_clock::now();
  TTable table;
  table.SetTableName(QString::fromStdString(path));
  table.Open();
  TSearchHit hit;
  const auto outcome = table.TextSearch(text)->Find(-1, 0, TSearchDirection::Forward,
                                                    [](qint64, qint64) {
                                                      QCoreApplication::processEvents();
                                                      return true;
                                                    },
                                                    &hit);
  if (outcome != TTableSearch::Outcome::NotFound) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long SelfPeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_FindAbsentText(benchmark::State& state) {
  QtApp();
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  // Letters: the Id field cannot show them and is passed over, as a
  // search for a word passes over number fields.
  const QString text = QStringLiteral("zebra\u0219");
  std::vector<double> finds, dumps;
  long dump_peak = 0;
  for (auto _ : state) {
    const double find = SearchSeconds(path, text);
    if (find < 0) return state.SkipWithError("the search failed or found the text");
    finds.push_back(find);
    state.PauseTiming();
    const bench_support::ChildRun dump = bench_support::RunChild({PDXTOOL_PATH, "dump", path});
    if (!dump.ok) return state.SkipWithError("pdxtool dump failed");
    dumps.push_back(dump.wall);
    dump_peak = std::max(dump_peak, dump.peak_kib);
    state.ResumeTiming();
  }
  state.counters["find_s"] = bench_support::Median(finds);
  state.counters["dump_s"] = bench_support::Median(dumps);
  state.counters["x_dump"] = bench_support::Median(finds) / bench_support::Median(dumps);
  state.counters["dump_peak_MiB"] = static_cast<double>(dump_peak) / 1024;
  state.counters["self_peak_MiB"] = static_cast<double>(SelfPeakKib()) / 1024;
}
BENCHMARK(BM_FindAbsentText)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

// A digit text: number fields are shown as text and looked at too.
void BM_FindAbsentNumber(benchmark::State& state) {
  QtApp();
  const std::string path = bench::BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  std::vector<double> finds, dumps;
  for (auto _ : state) {
    const double find = SearchSeconds(path, QStringLiteral("-7"));
    if (find < 0) return state.SkipWithError("the search failed or found the text");
    finds.push_back(find);
    state.PauseTiming();
    const bench_support::ChildRun dump = bench_support::RunChild({PDXTOOL_PATH, "dump", path});
    if (!dump.ok) return state.SkipWithError("pdxtool dump failed");
    dumps.push_back(dump.wall);
    state.ResumeTiming();
  }
  state.counters["x_dump"] = bench_support::Median(finds) / bench_support::Median(dumps);
}
BENCHMARK(BM_FindAbsentNumber)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
