#include "mainwindow/table_export_action.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QSaveFile>

#include "controls/application.h"
#include "controls/progress.h"
#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "export/csv_export.h"
#include "export/sqlite_export.h"
#include "mainwindow/value_menu.h"
#include "paradox/secondary_index.h"

namespace {

const QString kSqliteFilter = QStringLiteral("SQLite database (*.sqlite *.sqlite3 *.db)");
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
// The CSV choices pdxtool offers as --no-blobs and --picture.
const QString kCsvWithoutBlobsFilter = QStringLiteral("CSV without BLOB values (*.csv)");
const QString kCsvPlainBmpFilter = QStringLiteral("CSV with pictures as plain BMP (*.csv)");
// Unreadable values named in the message after an export; the rest counted.
constexpr int kNamedFailures = 10;

// The progress dialog (or Application->ProgressHook), and the values that
// could not be read.
class DialogObserver : public tableexport::ExportObserver {
 public:
  explicit DialogObserver(const QString& file)
      : progress_(QStringLiteral("Exporting to %1…").arg(QFileInfo(file).fileName())) {}
  bool Progress(uint64_t done, uint64_t total) override {
    return progress_.Step(static_cast<qint64>(done), static_cast<qint64>(total));
  }
  void ValueFailed(uint64_t record_number, const std::string& field, const std::string& message) override {
    if (++failed_ <= kNamedFailures)
      failures_ << QStringLiteral("record %1, field %2: %3")
                       .arg(record_number)
                       .arg(QString::fromStdString(field), QString::fromStdString(message));
  }
  // What went wrong besides, or an empty string.
  QString Report() const {
    if (failed_ == 0) return QString();
    QString text = QStringLiteral("%1 %2 could not be read and %3 written empty:\n")
                       .arg(failed_)
                       .arg(failed_ == 1 ? "value" : "values", failed_ == 1 ? "was" : "were");
    text += failures_.join('\n');
    if (failed_ > kNamedFailures) text += QStringLiteral("\n… and %1 more").arg(failed_ - kNamedFailures);
    return text;
  }

 private:
  TProgress progress_;
  QStringList failures_;
  int failed_ = 0;
};

// QSaveFile under the CSV writer: the file appears on commit only.
class SaveFileSink : public tableexport::ByteSink {
 public:
  explicit SaveFileSink(QSaveFile* file) : file_(file) {}
  paradox::Status Write(std::string_view bytes) override {
    if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()))
      return paradox::Status::OK();
    return paradox::Status::IOError(file_->errorString().toStdString());
  }

 private:
  QSaveFile* file_;
};

void ThrowIfFailed(const paradox::Status& s, const QString& file) {
  if (!s.ok()) throw EDatabaseError(QStringLiteral("Cannot export to %1: %2").arg(file, QString::fromStdString(s.message())));
}

// Returns false when cancelled.
bool ExportCsv(const TTable& table, const QString& file, const tableexport::CsvExportOptions& options,
               DialogObserver* observer, uint64_t* rows) {
  if (QFileInfo::exists(file) &&
      !Application->Confirm(QStringLiteral("%1 already exists. Replace it?").arg(QFileInfo(file).fileName())))
    return false;
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly))
    throw EDatabaseError(QStringLiteral("Cannot create %1: %2").arg(file, out.errorString()));
  SaveFileSink sink(&out);
  tableexport::ExportSummary summary;
  paradox::Status s = table.ExportToCsv(&sink, options, observer, &summary);
  if (!s.ok() || summary.cancelled) {
    out.cancelWriting();
    ThrowIfFailed(s, file);
    return false;
  }
  if (!out.commit()) throw EDatabaseError(QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
  *rows = summary.records;
  return true;
}

bool ExportSqlite(const TTable& table, const QString& file, DialogObserver* observer, QString* notes,
                  uint64_t* rows) {
  tableexport::SqliteExportOptions options;
  options.table_name = QFileInfo(table.FilePath()).completeBaseName().toStdString();
  paradox::Status s = table.DescribeSecondaryIndexes(&options.indexes);
  if (!s.ok()) {
    options.indexes.clear();
    *notes = QString::fromStdString(s.message()) + QStringLiteral("; the table was exported without its secondary indexes");
  }
  tableexport::ExportSummary summary;
  s = table.ExportToSqlite(file, options, observer, &summary);
  if (summary.name_taken) {
    if (!Application->Confirm(QStringLiteral("%1 already has a table %2. Replace it?")
                                  .arg(QFileInfo(file).fileName(), QString::fromStdString(options.table_name))))
      return false;
    options.replace = true;
    s = table.ExportToSqlite(file, options, observer, &summary);
  }
  ThrowIfFailed(s, file);
  *rows = summary.records;
  return !summary.cancelled;
}

tableexport::CsvExportOptions CsvOptions(const QString& filter) {
  tableexport::CsvExportOptions options;
  options.blobs = filter != kCsvWithoutBlobsFilter;
  options.picture = filter == kCsvPlainBmpFilter;
  return options;
}

QString DoneText(uint64_t rows, const QString& file, qint64 milliseconds) {
  return QStringLiteral("Exported %1 %2 to %3 in %4 s.")
      .arg(QLocale(QLocale::English).toString(static_cast<qulonglong>(rows)), rows == 1 ? "row" : "rows",
           QFileInfo(file).fileName())
      .arg(static_cast<double>(milliseconds) / 1000.0, 0, 'f', 1);
}

}  // namespace

void ExportTable(TTable& table) {
  if (!table.Active()) return;
  // The export reads the table's files: an unposted edit goes in first.
  if (table.State() == dsEdit || table.State() == dsInsert) table.Post();
  const QString source = table.FilePath();
  const QFileInfo info(source);
  QString filter = kSqliteFilter;
  QString file = Application->ChooseSaveFile(QStringLiteral("Export table"),
                                             info.dir().filePath(info.completeBaseName() + ".sqlite"),
                                             {kSqliteFilter, kCsvFilter, kCsvWithoutBlobsFilter, kCsvPlainBmpFilter},
                                             &filter);
  if (file.isEmpty()) return;
  // The file's own type decides; a name without one takes the filter's.
  const QString suffix = QFileInfo(file).suffix().toLower();
  const bool csv = suffix == "csv" || (suffix.isEmpty() && filter != kSqliteFilter);
  if (suffix.isEmpty()) file += csv ? ".csv" : ".sqlite";

  DialogObserver observer(file);
  QString notes;
  uint64_t rows = 0;
  QElapsedTimer clock;
  clock.start();
  const bool done = csv ? ExportCsv(table, file, CsvOptions(filter), &observer, &rows)
                        : ExportSqlite(table, file, &observer, &notes, &rows);
  if (!done) return;
  const QString done_text = DoneText(rows, file, clock.elapsed());
  const QString report = observer.Report();
  if (report.isEmpty() && notes.isEmpty()) {
    Application->Inform(done_text);
    return;
  }
  QStringList parts{done_text};
  if (!report.isEmpty()) parts << report;
  if (!notes.isEmpty()) parts << notes;
  Application->ShowException(parts.join('\n'));
}

TTableExport::TTableExport(TValueMenu* menu, TTable* table) : QObject(menu), table_(table) {
  // "Export table…" closes the grid's menu, after the cell's entries.
  menu->AddSection([this](QMenu& m, const TValueTarget& target) {
    if (target.place != TValuePlace::Grid) return;
    QAction* export_table = m.addAction(QStringLiteral("Export table…"));
    export_table->setEnabled(table_->Active());
    // Runs inside the menu's event loop: nothing may escape into Qt.
    QObject::connect(export_table, &QAction::triggered, this,
                     [this] { Application->Guard([this] { ExportTable(*table_); }); });
  });
}
