// What an export tells its caller while it runs, and how the caller stops it.
#pragma once

#include <cstdint>
#include <string>

namespace tableexport {

class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  // Called every few hundred records and once when all are written; false
  // cancels the export, which then leaves nothing behind.
  virtual bool Progress(uint64_t records_done, uint64_t records_total) {
    (void)records_done, (void)records_total;
    return true;
  }
  // A value that could not be read (a damaged .MB): it is written empty
  // (NULL) and the export goes on. `record_number` is 1-based.
  virtual void ValueFailed(uint64_t record_number, const std::string& field, const std::string& message) {
    (void)record_number, (void)field, (void)message;
  }
};

struct ExportSummary {
  uint64_t records = 0;        // records written
  uint64_t failed_values = 0;  // values written empty because they could not be read
  bool cancelled = false;      // the observer stopped it; nothing was kept
  bool name_taken = false;     // refused: the database has a table of that name
};

}  // namespace tableexport
