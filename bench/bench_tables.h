// Tables for the benchmarks, made through the engine once and kept in a
// cache folder between runs ($LORVANE_BENCH_CACHE, else
// $XDG_CACHE_HOME/lorvane-bench, else ~/.cache/lorvane-bench).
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

}  // namespace bench
