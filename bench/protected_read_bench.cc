// Reading a protected table against the same table plain: every record,
// every value and every BLOB. Argument 0 = plain, 1 = protected.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench/bench_support.h"
#include "paradox/protection.h"
#include "paradox/paradox_table.h"
#include "paradox/table_protect.h"
#include "tests/support/synthetic_table.h"

namespace {

namespace fs = std::filesystem;

// Every open in this file passes this password, for the plain copies too, so both variants go
// through the same reading code.
constexpr char kPassword[] = "bench";

// A folder of its own holding `db` (+ `mb`), protected when asked; once per run.
std::string PreparedCopy(const std::string& name, const std::string& db_source,
                         const std::string& mb_source, bool protect) {
  const fs::path dir = fs::temp_directory_path() /
                       ("lorvane-bench-" + name + (protect ? "-protected" : "-plain"));
  // The folder name is the same on every run, and copy_file without an overwrite option throws if
  // T.DB already exists, so leftovers must go first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path db = dir / "T.DB";
  fs::copy_file(db_source, db);
  if (!mb_source.empty()) fs::copy_file(mb_source, dir / "T.MB");
  // copy_file carries the source's permissions over, so a read-only sample would give a copy that
  // ChangeTablePassword could not write to.
  for (const auto& e : fs::directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
  // The empty old password stands for a table that has none yet. A failure becomes an empty path,
  // which the benchmarks turn into a skip.
  if (protect && !paradox::ChangeTablePassword(db.string(), "", kPassword).ok()) return "";
  return db.string();
}

// biolife: 28 records, memos in sub-allocated blocks, a 38 KB picture each.
std::string Biolife(bool protect) {
  // Indexed by `protect`: slot 0 is plain, slot 1 protected. The library may call a benchmark
  // several times while settling its iteration count, and later calls reuse the copy. A failed
  // preparation leaves the slot empty, so the next call tries again.
  static std::string made[2];
  if (made[protect].empty()) {
    const std::string db = bench_support::SamplePath("rparadox/extdata/biolife.db");
    if (db.empty()) return "";
    made[protect] = PreparedCopy("biolife", db, bench_support::SamplePath("rparadox/extdata/biolife.mb"), protect);
  }
  return made[protect];
}

// 200,000 small records, no BLOBs: the per-record cost.
std::string ManyRecords(bool protect) {
  static std::string made[2];
  if (made[protect].empty()) {
    testing_support::SyntheticTable layout;
    layout.fields = {{"N", 0x04, 4}, {"Name", 0x01, 20}};
    layout.block_size_code = 4;
    layout.record_count = 200000;
    // Fills only the first 4 of the record's 24 bytes, with values 0 to 199,999; Name is left as
    // the builder made it.
    layout.fill = [](uint64_t i, char* r) { testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i)); };
    const fs::path source = fs::temp_directory_path() / "lorvane-bench-many-source.db";
    const std::string bytes = layout.Build();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before PreparedCopy copies it.
    std::ofstream(source, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    made[protect] = PreparedCopy("many", source.string(), "", protect);
  }
  return made[protect];
}

void ReadEverything(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("table not available");
    return;
  }
  paradox::OpenOptions options;
  options.password = kPassword;
  bench_support::ReadTotals totals;
  std::string error;
  for (auto _ : state) {
    if (!bench_support::ReadWholeTable(path, options, &totals, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  // The library expects bytes over all iterations. `totals` lives outside the loop and is not
  // multiplied here, so this relies on ReadWholeTable adding to it rather than starting afresh.
  state.SetBytesProcessed(totals.record_bytes + totals.blob_bytes);
}

void BM_ReadBiolife(benchmark::State& state) { ReadEverything(state, Biolife(state.range(0) != 0)); }
BENCHMARK(BM_ReadBiolife)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadManyRecords(benchmark::State& state) {
  ReadEverything(state, ManyRecords(state.range(0) != 0));
}
BENCHMARK(BM_ReadManyRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The protected table read as dump and export read it (records in batches
// of 256 KiB, every value decoded): argument 0 = the chunk loops the CPU
// allows, 1 = the portable ones; what the wide loops buy a whole read.
void BM_ScanProtected(benchmark::State& state) {
  const std::string path = ManyRecords(true);
  if (path.empty()) return state.SkipWithError("table not available");
  // Chosen before the table is opened, so that opening and reading both run with the selected
  // loops.
  paradox::UsePortableChunkLoops(state.range(0) != 0);
  paradox::OpenOptions options;
  options.password = kPassword;
  int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, options, &t).ok()) return state.SkipWithError("open failed");
    const size_t size = t->info().record_size;
    // Rounds down to whole records: 262,144 / 24 gives 10,922, so 200,000 records take 18 full
    // batches and a last one of 3,404. A record size above 256 KiB would give 0 and the loop would
    // not advance.
    const uint64_t per_batch = (256 * 1024) / size;
    std::string batch;
    paradox::ValueView v;
    for (uint64_t first = 0; first < t->record_count(); first += per_batch) {
      const uint64_t n = std::min(per_batch, t->record_count() - first);
      if (!t->ReadRecords(first, n, &batch).ok()) return state.SkipWithError("read failed");
      for (uint64_t i = 0; i < n; ++i) {
        // A view into `batch`, not a copy, so it holds only until the next ReadRecords refills the
        // string. Record 2 starts at byte 48.
        const std::string_view record = std::string_view(batch).substr(i * size, size);
        for (size_t f = 0; f < t->fields().size(); ++f) {
          if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) return state.SkipWithError("decode failed");
          benchmark::DoNotOptimize(v);
        }
      }
      bytes += static_cast<int64_t>(batch.size());
    }
  }
  // Put back because the choice outlives this function and would carry over into benchmarks run
  // later.
  paradox::UsePortableChunkLoops(false);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ScanProtected)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The chunk loop alone, 64 KiB a pass: argument 0 = the loops the CPU
// allows, 1 = the portable ones.
void BM_UnscrambleChunks(benchmark::State& state) {
  paradox::UsePortableChunkLoops(state.range(0) != 0);
  std::string data(64 * 1024, '\x5a');
  for (auto _ : state) {
    // Works in place, so each pass transforms the previous pass's output. The buffer length must
    // be a multiple of kScrambleChunk, or the last call would run past its end. Only the third key
    // argument varies, cycling through 0 to 7: chunk 9 gets 1.
    for (size_t at = 0; at < data.size(); at += paradox::kScrambleChunk)
      paradox::UnscrambleChunk(paradox::DbChunkKey(0x0A25E09Au, 1, at / paradox::kScrambleChunk % 8),
                               data.data() + at, data.data() + at);
    benchmark::DoNotOptimize(data.data());
  }
  paradox::UsePortableChunkLoops(false);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_UnscrambleChunks)->Arg(0)->Arg(1);

}  // namespace
