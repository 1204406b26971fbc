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
#include "paradox/value_source.h"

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
  // A BLOB value too long to hold (kBytes, kPageText): `bytes` is empty and
  // RowReader::ReadPieces hands the value out. `size` is a kBytes value's
  // length; a kPageText value may end sooner (a formatted memo's text ends
  // at its first NUL).
  bool streamed = false;
  uint64_t size = 0;
};

// Reads records into column values with no allocation once its buffers
// have grown: text stays in the code page for the writer to convert on its
// way out, and a BLOB value is read once into its column's own buffer, or,
// past kHeldValue bytes, is left in the table for the writer to take in
// pieces: an export's memory does not grow with its longest value.
class RowReader {
 public:
  RowReader(const paradox::Table& table, const ColumnOptions& options);

  const std::vector<Column>& columns() const { return columns_; }

  // One value per column into values(), valid until the next Read and as
  // long as `record`. A value that cannot be read becomes NULL and goes to
  // `observer` (may be null); returns how many did.
  int Read(std::string_view record, uint64_t index, ExportObserver* observer);
  const std::vector<ColumnValue>& values() const { return values_; }

  // BLOB values longer than this are streamed.
  static constexpr uint64_t kHeldValue = paradox::kValuePiece;
  // Hands column `c`'s streamed value of the last record read to `sink`, in
  // pieces of at most paradox::kValuePiece bytes, none empty. A failure
  // may come after some pieces.
  paradox::Status ReadPieces(size_t c, const paradox::ValueSink& sink) const;

 private:
  // The part of a stored value a streamed column takes: `length` bytes from
  // `skip` on, or up to the first NUL among them when `to_nul`.
  struct Stretch {
    uint64_t skip = 0;
    uint64_t length = 0;
    bool to_nul = false;
  };

  // Column `c`'s value, from the record and, for a BLOB field, the .MB.
  paradox::Status ReadValue(std::string_view record, size_t c);
  paradox::Status ReadBlobValue(std::string_view record, size_t c);
  // A value past kHeldValue: only its first bytes are read, which shows it
  // can be read and what it holds.
  paradox::Status PlanStreamedValue(std::string_view record, size_t c, uint64_t length);

  const paradox::Table& table_;
  ColumnOptions options_;
  std::vector<Column> columns_;
  std::vector<ColumnValue> values_;
  // Per column: a BLOB value's bytes, and text made from a value (a date, a
  // formatted memo's plain text).
  std::vector<std::string> bytes_;
  std::vector<std::string> text_;
  std::vector<Stretch> stretches_;  // per streamed column
  std::string_view record_;         // the last record read
  paradox::ValueView view_;
  bool blob_read_ = false;  // the last BLOB field's value was read: a formatted memo's second column has it
  uint64_t streamed_length_ = 0;  // its length when it was left to stream, else 0
  size_t record_size_;
};

// Every record through `reader` into `write_row`, with progress and
// cancelling through `observer` (may be null). Stops at the first failed
// record read or `write_row` error.
paradox::Status ExportRows(const paradox::Table& table, RowReader* reader, ExportObserver* observer,
                           ExportSummary* summary,
                           const std::function<paradox::Status(const std::vector<ColumnValue>&)>& write_row);

}  // namespace tableexport
