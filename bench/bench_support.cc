#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace bench_support {

std::string SamplePath(const std::string& relative) {
  const char* env = std::getenv("LORVANE_SAMPLES");
  const std::filesystem::path p =
      std::filesystem::path(env != nullptr && *env != '\0' ? env : LORVANE_SAMPLES_DIR) / relative;
  return std::filesystem::exists(p) ? p.string() : "";
}

bool ReadWholeTable(const std::string& path, const paradox::OpenOptions& options, ReadTotals* totals,
                    std::string* error) {
  std::unique_ptr<paradox::Table> t;
  if (!paradox::Table::Open(path, options, &t).ok()) {
    *error = "open failed";
    return false;
  }
  std::string record, blob;
  for (uint64_t r = 0; r < t->record_count(); ++r) {
    if (!t->ReadRecord(r, &record).ok()) {
      *error = "read failed";
      return false;
    }
    totals->record_bytes += static_cast<int64_t>(record.size());
    for (size_t f = 0; f < t->fields().size(); ++f) {
      paradox::Value v;
      if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) {
        *error = "decode failed";
        return false;
      }
      benchmark::DoNotOptimize(v);
      if (t->fields()[f].is_blob() && t->ReadBlob(record, static_cast<int>(f), &blob).ok())
        totals->blob_bytes += static_cast<int64_t>(blob.size());
    }
    ++totals->records;
  }
  return true;
}

}  // namespace bench_support
