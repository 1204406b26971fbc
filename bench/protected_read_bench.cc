// Reading a protected table against the same table plain: every record,
// every value and every BLOB. Argument 0 = plain, 1 = protected.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "paradox/table.h"
#include "paradox/table_protect.h"
#include "tests/support/synthetic_table.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "bench";

// A folder of its own holding `db` (+ `mb`), protected when asked; once per run.
std::string PreparedCopy(const std::string& name, const std::string& db_source,
                         const std::string& mb_source, bool protect) {
  const fs::path dir = fs::temp_directory_path() /
                       ("lorvane-bench-" + name + (protect ? "-protected" : "-plain"));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path db = dir / "T.DB";
  fs::copy_file(db_source, db);
  if (!mb_source.empty()) fs::copy_file(mb_source, dir / "T.MB");
  for (const auto& e : fs::directory_iterator(dir))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
  if (protect && !paradox::ChangeTablePassword(db.string(), "", kPassword).ok()) return "";
  return db.string();
}

std::string Sample(const std::string& relative) {
  const char* env = std::getenv("LORVANE_SAMPLES");
  const fs::path p = fs::path(env != nullptr && *env != '\0' ? env : LORVANE_SAMPLES_DIR) / relative;
  return fs::exists(p) ? p.string() : "";
}

// biolife: 28 records, memos in sub-allocated blocks, a 38 KB picture each.
std::string Biolife(bool protect) {
  static std::string made[2];
  if (made[protect].empty()) {
    const std::string db = Sample("rparadox/extdata/biolife.db");
    if (db.empty()) return "";
    made[protect] = PreparedCopy("biolife", db, Sample("rparadox/extdata/biolife.mb"), protect);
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
    layout.fill = [](uint64_t i, char* r) { testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i)); };
    const fs::path source = fs::temp_directory_path() / "lorvane-bench-many-source.db";
    const std::string bytes = layout.Build();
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
  int64_t bytes = 0;
  for (auto _ : state) {
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(path, options, &t).ok()) {
      state.SkipWithError("open failed");
      return;
    }
    std::string record, blob;
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      if (!t->ReadRecord(r, &record).ok()) {
        state.SkipWithError("read failed");
        return;
      }
      bytes += static_cast<int64_t>(record.size());
      for (size_t f = 0; f < t->fields().size(); ++f) {
        paradox::Value v;
        if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) {
          state.SkipWithError("decode failed");
          return;
        }
        benchmark::DoNotOptimize(v);
        if (t->fields()[f].is_blob() && t->ReadBlob(record, static_cast<int>(f), &blob).ok())
          bytes += static_cast<int64_t>(blob.size());
      }
    }
  }
  state.SetBytesProcessed(bytes);
}

void BM_ReadBiolife(benchmark::State& state) { ReadEverything(state, Biolife(state.range(0) != 0)); }
BENCHMARK(BM_ReadBiolife)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReadManyRecords(benchmark::State& state) {
  ReadEverything(state, ManyRecords(state.range(0) != 0));
}
BENCHMARK(BM_ReadManyRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
