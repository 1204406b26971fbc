// A full read the way `pdxtool dump` does it: every record, every value, the
// SHA-256 of every BLOB; against reading the table's two files from the page
// cache, the floor any full read stands on. The tables are made through the
// engine once and kept in a cache folder between runs (bench_tables.h):
// building the million-record one takes minutes.

// The SHA256_* calls dump uses, which OpenSSL 3 marks deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "paradox/file.h"
#include "paradox/paradox_table.h"
#include "paradox/table_impl.h"

namespace {

using bench::BenchTable;
using bench::kMbValues;

std::string MbPath(const std::string& db) { return db.substr(0, db.size() - 2) + "MB"; }

// Reads both files of the table from the page cache, as `cat T.DB T.MB >
// /dev/null` does; the bytes read, or -1 when a file cannot be opened.
int64_t ReadBothFiles(const std::string& path) {
  static std::string buffer(1 << 17, '\0');
  int64_t bytes = 0;
  for (const std::string& p : {path, MbPath(path)}) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (f == nullptr) return -1;
    std::setvbuf(f, nullptr, _IONBF, 0);
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) bytes += static_cast<int64_t>(got);
    std::fclose(f);
  }
  return bytes;
}

double Seconds(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  if (!work()) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// `cat T.DB T.MB > /dev/null`: both files from the page cache.
void BM_ReadBothFiles(benchmark::State& state) {
  const std::string path = BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t got = ReadBothFiles(path);
    if (got < 0) return state.SkipWithError("cannot open the files");
    bytes += got;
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
        paradox::Value v;
        for (size_t f = 0; f < t->fields().size(); ++f) {
          if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) return state.SkipWithError("decode failed");
          if (t->fields()[f].is_blob() && t->ReadBlob(record, static_cast<int>(f), &blob).ok()) {
            // As dump hashes: the EVP layer behind the one-shot SHA256()
            // costs more than the hashing of a short memo.
            SHA256_CTX ctx;
            SHA256_Init(&ctx);
            SHA256_Update(&ctx, blob.data(), blob.size());
            SHA256_Final(digest, &ctx);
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

// The whole `pdxtool dump` process, its output thrown away. `x_read_both`:
// the median run against the median read of both files (BM_ReadBothFiles),
// measured side by side here so that both see the same machine.
void BM_PdxtoolDump(benchmark::State& state) {
  const std::string path = BenchTable(state.range(0));
  if (path.empty()) return state.SkipWithError("could not build the table");
  const std::string command = std::string("'") + PDXTOOL_PATH + "' dump '" + path + "'" +
                              (state.range(1) ? " --blobs" : "") + " > /dev/null";
  std::vector<double> dumps, reads;
  for (auto _ : state) {
    const double dump = Seconds([&] { return std::system(command.c_str()) == 0; });
    if (dump < 0) return state.SkipWithError("pdxtool dump failed");
    dumps.push_back(dump);
    state.PauseTiming();
    reads.push_back(Seconds([&] { return ReadBothFiles(path) >= 0; }));
    state.ResumeTiming();
  }
  state.counters["x_read_both"] = Median(dumps) / Median(reads);
}
BENCHMARK(BM_PdxtoolDump)->Args({10, 0})->Args({kMbValues, 0})->Args({kMbValues, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
