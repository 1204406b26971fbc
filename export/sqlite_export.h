// A Paradox table copied into a table of an SQLite database, in one
// transaction: the new table is there whole or not at all, whatever stops
// the export (an error, a cancel, a killed process).
#pragma once

#include <string>
#include <vector>

#include "export/export_observer.h"
#include "paradox/secondary_index.h"
#include "paradox/status.h"
#include "paradox/paradox_table.h"

namespace tableexport {

struct SqliteExportOptions {
  std::string table_name;  // the SQLite table to write (see DefaultTableName)
  // An existing table of that name is refused (InvalidArgument) unless
  // this is set; then it is dropped, with its indexes, in the same
  // transaction.
  bool replace = false;
  bool picture = false;  // graphic values without their graphic header
  // Each becomes an SQLite index on the same fields.
  std::vector<paradox::SecondaryIndexInfo> indexes;
};

// The table's file name without folder and extension ("CUSTOMER").
std::string DefaultTableName(const std::string& table_path);

// Writes every record of `table` into a new table of the database at
// `out_path` with the column types of columns.h; the table's key fields
// become its primary key. A new database is written under a temporary name
// (temporary_file.h) and renamed to `out_path` once complete; what a killed
// export to `out_path` left is removed first.
paradox::Status ExportToSqlite(const paradox::Table& table, const std::string& out_path,
                               const SqliteExportOptions& options, ExportObserver* observer,
                               ExportSummary* summary);

}  // namespace tableexport
