// A Paradox table as CSV (RFC 4180): UTF-8, a header row of the field
// names, CR LF after every row, a field quoted when it holds a comma, a
// quote, CR or LF (its quotes doubled), and an empty text as "" so that it
// differs from an empty value, which is nothing at all. BLOB values are
// base64; the value forms are those of columns.h, with Logical as true or
// false.
#pragma once

#include <string_view>

#include "export/export_observer.h"
#include "paradox/status.h"
#include "paradox/paradox_table.h"

namespace tableexport {

// Where the CSV bytes go; the caller makes the file appear whole or not at
// all (a temporary file renamed, QSaveFile).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual paradox::Status Write(std::string_view bytes) = 0;
};

struct CsvExportOptions {
  bool blobs = true;     // false leaves the BLOB and Bytes columns out (columns.h)
  bool picture = false;  // graphic values without their graphic header
};

paradox::Status ExportToCsv(const paradox::Table& table, ByteSink* sink, const CsvExportOptions& options,
                            ExportObserver* observer, ExportSummary* summary);

}  // namespace tableexport
