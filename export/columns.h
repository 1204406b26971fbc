// The columns a table becomes outside Paradox: one per field, in order,
// plus a second one for each formatted memo holding its bytes as stored,
// and how each record's values fill them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/cell.h"
#include "export/export_observer.h"
#include "paradox/status.h"
#include "paradox/paradox_table.h"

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

// Reads records into column values: memos decoded to UTF-8 with the
// table's code page, a formatted memo's plain text (NULL when its
// structure is not understood; its bytes are in the second column).
class RowReader {
 public:
  RowReader(const paradox::Table& table, const ColumnOptions& options);

  const std::vector<Column>& columns() const { return columns_; }

  // One value per column into values(). A value that cannot be read becomes
  // NULL and goes to `observer` (may be null); returns how many did.
  int Read(std::string_view record, uint64_t index, ExportObserver* observer);
  const std::vector<Cell>& values() const { return values_; }

 private:
  const paradox::Table& table_;
  ColumnOptions options_;
  std::vector<Column> columns_;
  std::vector<Cell> values_;
  Cell cell_;
};

// Every record through `reader` into `write_row`, with progress and
// cancelling through `observer` (may be null). Stops at the first failed
// record read or `write_row` error.
paradox::Status ExportRows(const paradox::Table& table, RowReader* reader, ExportObserver* observer,
                           ExportSummary* summary,
                           const std::function<paradox::Status(const std::vector<Cell>&)>& write_row);

}  // namespace tableexport
