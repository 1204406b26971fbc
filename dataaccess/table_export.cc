// Copies of the whole table out of Paradox, through export/ on the open
// engine: the window's "Export table…" reaches the engine only here.
#include <QFile>

#include "dataaccess/table.h"
#include "export/csv_export.h"
#include "export/sqlite_export.h"
#include "paradox/file.h"
#include "paradox/secondary_index.h"
#include "paradox/paradox_table.h"

namespace {

// Copies a whole table out, or describes its secondary indexes, by handing the work to free
// functions. Each method tests Active() before it touches engine_, and a closed table comes back
// as an InvalidArgument status rather than an exception, so callers must check the result. The two
// copies run on the open engine_, while the index description works from the table's path and
// takes just the field counts from the engine.
paradox::Status Closed() {
  return paradox::Status::InvalidArgument("Cannot perform this operation on a closed dataset");
}

}  // namespace

paradox::Status TTable::ExportToCsv(tableexport::ByteSink* sink, const tableexport::CsvExportOptions& options,
                                    tableexport::ExportObserver* observer,
                                    tableexport::ExportSummary* summary) const {
  if (!Active()) return Closed();
  // The namespace is needed: inside the class the bare name finds this method, not the free
  // function.
  return tableexport::ExportToCsv(*engine_, sink, options, observer, summary);
}

paradox::Status TTable::ExportToSqlite(const QString& file, const tableexport::SqliteExportOptions& options,
                                       tableexport::ExportObserver* observer,
                                       tableexport::ExportSummary* summary) const {
  if (!Active()) return Closed();
  return tableexport::ExportToSqlite(*engine_, QFile::encodeName(file).toStdString(), options, observer, summary);
}

paradox::Status TTable::DescribeSecondaryIndexes(std::vector<paradox::SecondaryIndexInfo>* out) const {
  if (!Active()) return Closed();
  // FilePath() is built from the current names, so they must still be those the table was opened
  // with. An unkeyed table passes 0 key fields whatever its header holds: 5 fields keyed on 2 give
  // 5 and 2, unkeyed 5 and 0.
  return paradox::DescribeSecondaryIndexes(paradox::FileSystem::Default(), QFile::encodeName(FilePath()).toStdString(),
                                           static_cast<uint16_t>(engine_->fields().size()),
                                           engine_->info().keyed ? engine_->info().key_fields : 0, out);
}
