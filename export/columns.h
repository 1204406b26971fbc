// The columns a table becomes outside Paradox: one per field, in order,
// plus a second one for each formatted memo holding its bytes as stored,
// and how each record's values fill them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_observer.h"
#include "paradox/status.h"
#include "paradox/paradox_table.h"
#include "paradox/value.h"

namespace tableexport {

// Integers INTEGER; Number and Money REAL; Logical INTEGER 0/1; Alpha,
// memos, dates, times, timestamps and BCD TEXT (so BCD keeps its exact
// digits); Bytes, binary, OLE and graphic values and a formatted memo's
// stored bytes BLOB.
enum class ColumnType : uint8_t { kInteger, kReal, kText, kBlob };

struct Column {
  std::string name;  // UTF-8; distinct from every other column's in ASCII letter case
  ColumnType type = ColumnType::kText;
  int field = 0;     // the table's field
  bool stored_bytes = false;  // a formatted memo's second column
};

struct ColumnOptions {
  // false leaves out the columns of BLOB fields (memo, formatted memo,
  // binary, OLE, graphic: the values kept in the .MB, which is then not
  // read) and of Bytes fields: only values that are short and plain.
  bool blobs = true;
  bool picture = false;  // graphic values as the picture alone, without their graphic header
};

std::vector<Column> PlanColumns(const paradox::Table& table, const ColumnOptions& options);

// One column's value in one record, its bytes borrowed.
struct ColumnValue {
  enum class Kind : uint8_t {
    kNull,
    kInteger,   // Short, Long, AutoInc; a time outside one day (milliseconds)
    kReal,      // Number, Money; a timestamp too large for a date
    kBool,      // Logical
    kText,      // UTF-8: dates, times, timestamps (calendar.h); BCD digits
    kPageText,  // in the table's code page: Alpha, a memo, a formatted memo's plain text
    kBytes,     // a Bytes field (full width) or a BLOB value, exactly as stored
  };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  bool boolean = false;
  std::string_view bytes;
};

// Reads records into column values with no allocation once its buffers
// have grown: text stays in the code page for the writer to convert on its
// way out, and a BLOB value is read once into its column's own buffer.
class RowReader {
 public:
  RowReader(const paradox::Table& table, const ColumnOptions& options);

  const std::vector<Column>& columns() const { return columns_; }

  // One value per column into values(), valid until the next Read and as
  // long as `record`. A value that cannot be read becomes NULL and goes to
  // `observer` (may be null); returns how many did.
  int Read(std::string_view record, uint64_t index, ExportObserver* observer);
  const std::vector<ColumnValue>& values() const { return values_; }

 private:
  // Column `c`'s value, from the record and, for a BLOB field, the .MB.
  paradox::Status ReadValue(std::string_view record, size_t c);
  paradox::Status ReadBlobValue(std::string_view record, size_t c);

  const paradox::Table& table_;
  ColumnOptions options_;
  std::vector<Column> columns_;
  std::vector<ColumnValue> values_;
  // Per column: a BLOB value's bytes, and text made from a value (a date, a
  // formatted memo's plain text).
  std::vector<std::string> bytes_;
  std::vector<std::string> text_;
  paradox::ValueView view_;
  bool blob_read_ = false;  // the last BLOB field's value was read: a formatted memo's second column has it
  size_t record_size_;
};

// Every record through `reader` into `write_row`, with progress and
// cancelling through `observer` (may be null). Stops at the first failed
// record read or `write_row` error.
paradox::Status ExportRows(const paradox::Table& table, RowReader* reader, ExportObserver* observer,
                           ExportSummary* summary,
                           const std::function<paradox::Status(const std::vector<ColumnValue>&)>& write_row);

}  // namespace tableexport
