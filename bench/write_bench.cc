// Write-path costs per operation: storing one memo edit and deleting one
// record, in a table of 10 records and in one of 1,000,000. Both costs are
// dominated by the flushes, not by the table size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/paradox_table.h"

namespace {

namespace fs = std::filesystem;

// Fills a freshly created, empty unkeyed table with `n` records in one pass:
// full blocks 1..k, then the header counts.
bool BulkFill(const std::string& path, int64_t n) {
  std::unique_ptr<paradox::File> f;
  if (!paradox::FileSystem::Default()->Open(path, paradox::OpenMode::kReadWrite, &f).ok()) return false;
  paradox::TableHeader h;
  if (!paradox::ReadHeader(*f, path, &h).ok()) return false;
  const uint32_t rs = h.record_size, bs = h.block_size(), cap = (bs - 6) / rs;
  const int64_t blocks = (n + cap - 1) / cap;
  if (blocks > 0xFFFF) return false;
  std::string block;
  for (int64_t b = 0; b < blocks; ++b) {
    block.assign(bs, '\0');
    const int64_t first = b * cap;
    const uint32_t count = static_cast<uint32_t>(std::min<int64_t>(cap, n - first));
    paradox::PutU16LE(block.data(), b + 1 < blocks ? static_cast<uint16_t>(b + 2) : 0);
    paradox::PutU16LE(block.data() + 2, static_cast<uint16_t>(b));
    paradox::PutS16LE(block.data() + 4, static_cast<int16_t>((count - 1) * rs));
    for (uint32_t i = 0; i < count; ++i) {
      char* r = block.data() + 6 + i * rs;
      paradox::PutRecordInt(r, 4, first + i + 1);
      std::snprintf(r + 4, 20, "row %lld", static_cast<long long>(first + i));
    }
    if (!f->WriteAt(h.block_offset(static_cast<uint32_t>(b + 1)), block).ok()) return false;
  }
  std::string raw = h.raw.substr(0, h.header_size);
  paradox::PutU32LE(raw.data() + paradox::hdr::kNumRecords, static_cast<uint32_t>(n));
  for (size_t off : {paradox::hdr::kBlocksInUse, paradox::hdr::kFileBlocks, paradox::hdr::kLastBlock,
                     paradox::hdr::kMaxBlocks})
    paradox::PutU16LE(raw.data() + off, static_cast<uint16_t>(blocks));
  paradox::PutU16LE(raw.data() + paradox::hdr::kFirstBlock, blocks ? 1 : 0);
  return f->WriteAt(0, raw).ok() && f->Sync().ok();
}

// A fresh copy per benchmark run: Id, Name, Notes (memo, leader 50).
std::string MakeTable(int64_t n, const std::string& tag) {
  fs::path dir = fs::temp_directory_path() / ("lorvane-write-bench-" + tag + "-" + std::to_string(n));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string path = (dir / "BENCH.DB").string();
  paradox::TableSpec spec;
  spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                 {"Name", paradox::FieldType::kAlpha, 20},
                 {"Notes", paradox::FieldType::kMemo, 60}};
  if (!paradox::CreateTable(path, spec).ok() || !BulkFill(path, n)) return "";
  return path;
}

std::unique_ptr<paradox::Table> OpenWritable(const std::string& path) {
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  if (!paradox::Table::Open(path, o, &t).ok()) return nullptr;
  return t;
}

void BM_StoreMemoEdit(benchmark::State& state) {
  const std::string path = MakeTable(state.range(0), "memo");
  auto t = path.empty() ? nullptr : OpenWritable(path);
  if (!t) return state.SkipWithError("table not made");
  const uint64_t rec = t->record_count() / 2;
  std::string text(600, 'm');  // a sub-allocated value, replacing the previous one
  // The window's later stores: the first that frees .MB space reads every
  // record once, for the session's account of that space (untimed).
  for (char c : {'y', 'z'})
    if (!t->UpdateRecord(rec, {{2, std::string(600, c)}}).ok()) return state.SkipWithError("update failed");
  int64_t i = 0;
  for (auto _ : state) {
    text[0] = static_cast<char>('a' + i++ % 26);
    if (!t->UpdateRecord(rec, {{2, text}}).ok()) return state.SkipWithError("update failed");
  }
}
BENCHMARK(BM_StoreMemoEdit)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_DeleteRecord(benchmark::State& state) {
  const std::string path = MakeTable(state.range(0), "delete");
  auto t = path.empty() ? nullptr : OpenWritable(path);
  if (!t) return state.SkipWithError("table not made");
  std::string name(20, '\0');
  for (auto _ : state) {
    // A record from the middle; the table is topped up again untimed.
    if (!t->DeleteRecord(t->record_count() / 2).ok()) return state.SkipWithError("delete failed");
    state.PauseTiming();
    if (!t->AppendRecord({{1, name}}).ok()) state.SkipWithError("append failed");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeleteRecord)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
