#include "bench/bench_tables.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "paradox/file.h"
#include "paradox/table.h"
#include "paradox/table_impl.h"

namespace bench {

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
namespace {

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
// to 250 bytes go to the .MB; past kMbValues records only one record in 16
// (in a million; fewer in larger tables) has such a memo and the others one
// that fits the field's leader.

std::string BuildTable(const fs::path& dir, int64_t n) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "BENCH.DB").string();
  paradox::TableSpec spec;
  spec.block_size = n > 1500000 ? 32768 : 2048;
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
  const int64_t mb_every = n <= 1000000 ? 16 : (n + kMbValues - 1) / kMbValues;
  for (int64_t i = 0; i < n; ++i) {
    const uint32_t v = static_cast<uint32_t>(i + 1) | 0x80000000u;  // stored big-endian, top bit set
    for (int k = 0; k < 4; ++k) id[k] = static_cast<char>(v >> (24 - 8 * k));
    name = "Customer \"" + std::to_string(i) + "\"";
    name.resize(24, '\0');
    memo = "Note " + std::to_string(i) + ": ";
    const bool in_mb = n <= kMbValues || i % mb_every == 0;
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

}  // namespace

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

}  // namespace bench
