// A full read the way `pdxtool dump` does it: every record, every value, the
// SHA-256 of every BLOB; against reading the table's two files from the page
// cache, the floor any full read stands on. The tables are made through the
// engine once and kept in a cache folder between runs (bench_tables.h):
// building the million-record one takes minutes.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_tables.h"
#include "paradox/file.h"
#include "paradox/table.h"
#include "paradox/table_impl.h"

namespace {

using bench::BenchTable;
using bench::kMbValues;

std::string MbPath(const std::string& db) { return db.substr(0, db.size() - 2) + "MB"; }

// `cat T.DB T.MB > /dev/null`: both files from the page cache.
void BM_ReadBothFiles(benchmark::State& state) {
  const std::string path = BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  std::string buffer(1 << 17, '\0');
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& p : {path, MbPath(path)}) {
      std::FILE* f = std::fopen(p.c_str(), "rb");
      if (f == nullptr) return state.SkipWithError("cannot open the files");
      std::setvbuf(f, nullptr, _IONBF, 0);
      size_t got;
      while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) bytes += static_cast<int64_t>(got);
      std::fclose(f);
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadBothFiles)->Arg(10)->Arg(kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What dump reads in process: records in batches, every value decoded,
// every BLOB read and hashed (no JSON).
void BM_FullScan(benchmark::State& state) {
  const std::string path = BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  int64_t records = 0;
  for (auto _ : state) {
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, {}, &t).ok()) return state.SkipWithError("open failed");
    const size_t size = t->info().record_size;
    const uint64_t per_batch = (256 * 1024) / size;
    std::string batch, record, blob;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (uint64_t first = 0; first < t->record_count(); first += per_batch) {
      const uint64_t n = std::min(per_batch, t->record_count() - first);
      if (!t->ReadRecords(first, n, &batch).ok()) return state.SkipWithError("read failed");
      for (uint64_t i = 0; i < n; ++i) {
        record.assign(batch, i * size, size);
        for (size_t f = 0; f < t->fields().size(); ++f) {
          paradox::Value v;
          if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) return state.SkipWithError("decode failed");
          if (t->fields()[f].is_blob() && t->ReadBlob(record, static_cast<int>(f), &blob).ok()) {
            SHA256(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), digest);
            benchmark::DoNotOptimize(digest);
          }
          benchmark::DoNotOptimize(v);
        }
        ++records;
      }
    }
  }
  state.SetItemsProcessed(records);
}
BENCHMARK(BM_FullScan)->Arg(10)->Arg(kMbValues)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole `pdxtool dump` process, its output thrown away.
void BM_PdxtoolDump(benchmark::State& state) {
  const std::string path = BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  const std::string command = std::string("'") + PDXTOOL_PATH + "' dump '" + path + "'" +
                              (state.range(1) ? " --blobs" : "") + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) return state.SkipWithError("pdxtool dump failed");
  }
}
BENCHMARK(BM_PdxtoolDump)->Args({10, 0})->Args({kMbValues, 0})->Args({kMbValues, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
