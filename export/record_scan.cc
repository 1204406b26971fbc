#include "export/record_scan.h"

#include <algorithm>

#include "paradox/status_util.h"

namespace tableexport {

paradox::Status ScanRecords(const paradox::Table& table,
                            const std::function<bool(uint64_t, std::string_view)>& visit) {
  const size_t record_size = table.info().record_size;
  const uint64_t total = table.record_count();
  const uint64_t per_batch = std::max<uint64_t>(1, (256 * 1024) / std::max<size_t>(1, record_size));
  std::string batch;
  std::string one;
  for (uint64_t first = 0; first < total; first += per_batch) {
    const uint64_t n = std::min(per_batch, total - first);
    const bool whole = table.ReadRecords(first, n, &batch).ok();
    for (uint64_t i = 0; i < n; ++i) {
      std::string_view record;
      if (whole) {
        record = std::string_view(batch).substr(static_cast<size_t>(i * record_size), record_size);
      } else {
        paradox::Status s = table.ReadRecord(first + i, &one);
        if (!s.ok())
          return paradox::Annotate(s, "record " + std::to_string(first + i + 1) + ": ");
        record = one;
      }
      if (!visit(first + i, record)) return paradox::Status::OK();
    }
  }
  return paradox::Status::OK();
}

}  // namespace tableexport
