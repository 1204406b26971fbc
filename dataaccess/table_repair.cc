// Checking and repairing the open table's files through the engine, with
// the password that opened a protected table.
#include <QFile>

#include "dataaccess/database_error.h"
#include "dataaccess/session.h"
#include "dataaccess/status_error.h"
#include "dataaccess/table.h"
#include "paradox/check.h"
#include "paradox/repair.h"
#include "paradox/repair_report_lines.h"

namespace {

QStringList Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << QString::fromStdString(line);
  return out;
}

// The first password the session remembers that the table takes, or none
// (an unprotected table). A protected table open in the window was opened
// by one of them.
std::string TablePassword(const std::string& path) {
  std::vector<std::string> problems;
  if (!paradox::CheckTable(path, &problems).IsEncrypted()) return {};
  for (const QString& password : Session.Passwords()) {
    problems.clear();
    if (!paradox::CheckTable(path, password.toStdString(), &problems).IsWrongPassword())
      return password.toStdString();
  }
  return {};
}

// A repair runs on the window's thread: the progress dialog's events are
// handled each time it reports.
class ProgressObserver : public paradox::RepairObserver {
 public:
  explicit ProgressObserver(const TTable::ValueProgress& progress) : progress_(progress) {}
  void Progress(uint64_t done, uint64_t total) override {
    if (progress_ && !progress_(static_cast<qint64>(done), static_cast<qint64>(total))) cancelled_ = true;
  }
  bool Cancelled() override { return cancelled_; }
  bool cancelled() const { return cancelled_; }

 private:
  const TTable::ValueProgress& progress_;
  bool cancelled_ = false;
};

}  // namespace

QStringList TTable::CheckFiles() const {
  CheckActive();
  const std::string path = QFile::encodeName(FilePath()).toStdString();
  std::vector<std::string> problems;
  ThrowIfFailed(paradox::CheckTable(path, TablePassword(path), &problems));
  return Lines(problems);
}

bool TTable::RepairFiles(const ValueProgress& progress, QStringList* report) {
  CheckActive();
  CheckBrowseMode();
  const QString file = FilePath();
  const std::string path = QFile::encodeName(file).toStdString();
  paradox::RepairOptions options;
  options.password = TablePassword(path);
  options.code_page = Session.TableCodePage(file);
  // The engine replaces the files: the window's handles on them go first.
  Close();
  ProgressObserver observer(progress);
  paradox::RepairReport result;
  const paradox::Status s = paradox::RepairTable(path, options, &observer, &result);
  if (observer.cancelled() && !result.changed) return false;
  ThrowIfFailed(s);
  *report = Lines(paradox::RepairReportLines(result, false));
  return true;
}
