// A full read the way `pdxtool dump` does it: every record, every value, the
// SHA-256 of every BLOB; against reading the table's two files from the page
// cache, the floor any full read stands on. The tables are made through the
// engine once and kept in a cache folder between runs
// ($LORVANE_BENCH_CACHE, else $XDG_CACHE_HOME/lorvane-bench, else
// ~/.cache/lorvane-bench): building the million-record one takes minutes.
#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "paradox/file.h"
#include "paradox/table.h"
#include "paradox/table_impl.h"

namespace {

namespace fs = std::filesystem;

fs::path CacheDir() {
  const char* own = std::getenv("LORVANE_BENCH_CACHE");
  if (own != nullptr && *own != '\0') return own;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && *xdg != '\0') return fs::path(xdg) / "lorvane-bench";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr && *home != '\0' ? home : fs::temp_directory_path().string()) /
         ".cache" / "lorvane-bench";
}

// The real files with flushes left out: a cache table that a crash cuts
// short is never marked complete and is built again.
class NoSyncFile : public paradox::File {
 public:
  explicit NoSyncFile(std::unique_ptr<paradox::File> f) : f_(std::move(f)) {}
  paradox::Status Size(uint64_t* size) const override { return f_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    return f_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
  paradox::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
  paradox::Status Sync() override { return paradox::Status::OK(); }

 private:
  std::unique_ptr<paradox::File> f_;
};

class NoSyncFileSystem : public paradox::FileSystem {
 public:
  paradox::Status Open(const std::string& path, paradox::OpenMode mode,
                       std::unique_ptr<paradox::File>* file) override {
    std::unique_ptr<paradox::File> f;
    paradox::Status s = base_->Open(path, mode, &f);
    if (s.ok()) *file = std::make_unique<NoSyncFile>(std::move(f));
    return s;
  }
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  bool CanWrite(const std::string& path) override { return base_->CanWrite(path); }
  paradox::Status Lock(const std::string& path, paradox::LockKind kind,
                       std::unique_ptr<paradox::FileLock>* lock) override {
    return base_->Lock(path, kind, lock);
  }
  std::string FindSibling(const std::string& db_path, std::string_view ext) override {
    return base_->FindSibling(db_path, ext);
  }
  paradox::Status Remove(const std::string& path) override { return base_->Remove(path); }
  paradox::Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  paradox::Status SyncDir(const std::string&) override { return paradox::Status::OK(); }

 private:
  paradox::FileSystem* base_ = paradox::FileSystem::Default();
};

// Id, Name and a memo per record, appended through the engine. Memos of 20
// to 250 bytes go to the .MB; its 16-bit modification counter allows 65,535
// stores in a table's life, so past kMbValues records one record in 16 has
// such a memo and the others one that fits the field's leader.
constexpr int64_t kMbValues = 60000;

std::string BuildTable(const fs::path& dir, int64_t n) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "BENCH.DB").string();
  paradox::TableSpec spec;
  spec.block_size = 2048;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                 {"Name", paradox::FieldType::kAlpha, 24},
                 {"Notes", paradox::FieldType::kMemo, 20}};
  if (!paradox::CreateTable(path, spec).ok()) return "";
  NoSyncFileSystem no_sync;
  std::unique_ptr<paradox::TableImpl> t;
  paradox::OpenOptions options;
  options.writable = true;
  if (!paradox::TableImpl::Open(&no_sync, path, options, &t).ok()) return "";
  std::string id(4, '\0'), name, memo;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(i + 1) | 0x80000000u;  // stored big-endian, top bit set
    for (int k = 0; k < 4; ++k) id[k] = static_cast<char>(v >> (24 - 8 * k));
    name = "Customer \"" + std::to_string(i) + "\"";
    name.resize(24, '\0');
    memo = "Note " + std::to_string(i) + ": ";
    const bool in_mb = n <= kMbValues || i % 16 == 0;
    const size_t length = in_mb ? 20 + static_cast<size_t>(i * 7919 % 231) : 1 + static_cast<size_t>(i % 10);
    while (memo.size() < length) memo += "called back\tabout the order\r\n";
    memo.resize(length);
    paradox::Status s = t->AppendRecord({{0, id}, {1, name}, {2, memo}});
    if (!s.ok()) {
      std::fprintf(stderr, "record %lld: %s\n", static_cast<long long>(i + 1), s.message().c_str());
      return "";
    }
  }
  return path;
}

// The cached table of `n` records, built when missing.
std::string BenchTable(int64_t n) {
  static std::map<int64_t, std::string> known;
  auto it = known.find(n);
  if (it != known.end()) return it->second;
  const fs::path dir = CacheDir() / ("dump-" + std::to_string(n));
  const fs::path done = dir / "complete";
  std::string path = (dir / "BENCH.DB").string();
  if (!fs::exists(done)) {
    path = BuildTable(dir, n);
    if (!path.empty()) std::ofstream(done) << "built through the engine\n";
  }
  known[n] = path;
  return path;
}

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
