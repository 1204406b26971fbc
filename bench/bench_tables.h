// Tables for the benchmarks, made through the engine once and kept in a
// cache folder between runs ($LORVANE_BENCH_CACHE, else
// $XDG_CACHE_HOME/lorvane-bench, else ~/.cache/lorvane-bench). A table is
// built in a folder of its own and renamed into place when complete, so a
// build cut short is built again and two runs at once never share a half
// table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

std::filesystem::path CacheDir();

// Past this many records only some memos go to the .MB: its 16-bit
// modification counter allows 65,535 stores in a table's life.
constexpr int64_t kMbValues = 60000;

// The .DB path of a table of `n` records (Id, Name and a memo per record),
// built when missing; empty when it could not be built. Past 1.5 million
// records the table has 32 KB blocks (2 KB blocks stop near 1.77 million).
std::string BenchTable(int64_t n);

// Id, Name, a memo and a graphic per record, in 16 KiB blocks at every size.
// Memos fit their field's leader but for about 10,000 spread over the table
// that go to the .MB, and about 2,000 records have a small bitmap, so that
// some 12,000 of the .MB's 65,535 stores are used and the rest stay for the
// benchmarks that change values. Empty when it could not be built.
std::string ScaleTable(int64_t n);

// About 340 MB for whole-table rewrites (protect, unprotect): 1,000,000
// records of Id, Name and a memo in 16 KiB blocks (about 50 MB), every
// 3,400th memo 1 MiB long in the .MB (about 295 MB), the rest in the leaders.
std::string LargeValuesTable();

// A file of `mb` million bytes of no short period, made once in the cache
// folder; empty when it could not be written.
std::string ValueFile(int64_t mb);

// One record: Id 1 and a binary value of ValueFile(mb)'s bytes, in the .MB.
std::string OneValueTable(int64_t mb);

}  // namespace bench
