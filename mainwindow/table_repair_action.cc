#include "mainwindow/table_repair_action.h"

#include <QFileInfo>
#include <QMenu>

#include "controls/application.h"
#include "controls/progress.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "mainwindow/value_menu.h"
#include "mainwindow/window_keys.h"

namespace {

// A box holds this many lines of a report; the rest are counted.
constexpr int kShownLines = 40;

QString Shown(QStringList lines) {
  if (lines.size() > kShownLines) {
    const qsizetype more = lines.size() - kShownLines;
    lines = lines.mid(0, kShownLines);
    lines << QStringLiteral("… and %1 more lines").arg(more);
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

TTableRepair::TTableRepair(TfMain* form) : QObject(form), form_(form) {
  form->ValueMenu->AddSection([this](QMenu& menu, const TValueTarget& target) {
    if (target.place != TValuePlace::Grid) return;
    const bool open = form_->T->Active();
    QAction* check = menu.addAction(QStringLiteral("Check table…"));
    QAction* repair = menu.addAction(QStringLiteral("Repair table…"));
    check->setEnabled(open);
    repair->setEnabled(open);
    // Run inside the menu's event loop: nothing may escape into Qt.
    connect(check, &QAction::triggered, this, [this] { Application->Guard([this] { Check(); }); });
    connect(repair, &QAction::triggered, this, [this] { Application->Guard([this] { Repair(); }); });
  });
}

void TTableRepair::Check() {
  TTable& table = *form_->T;
  if (!table.Active()) return;
  const QString name = QFileInfo(table.FilePath()).fileName();
  const QStringList problems = table.CheckFiles();
  Application->Inform(problems.isEmpty() ? QStringLiteral("No problems found in %1.").arg(name)
                                         : QStringLiteral("Problems found in %1:\n%2").arg(name, Shown(problems)));
}

void TTableRepair::Repair() {
  TTable& table = *form_->T;
  if (!table.Active()) return;
  const QString file = table.FilePath();
  const QString name = QFileInfo(file).fileName();
  if (!Application->Confirm(QStringLiteral("Repair table %1?").arg(name),
                            QStringLiteral("Every record and value that still reads is kept; records in doubt go "
                                           "into a side table, and the damaged files are kept in a folder beside "
                                           "the table.")))
    return;
  QStringList report;
  bool repaired = false;
  {
    TProgress progress(QStringLiteral("Repairing %1…").arg(name));
    try {
      repaired = table.RepairFiles([&](qint64 done, qint64 total) { return progress.Step(done, total); }, &report);
    } catch (...) {
      // Nothing changed: the table as it was comes back.
      if (!table.Active()) OpenChosenTable(*form_, file);
      throw;
    }
  }
  if (!table.Active()) OpenChosenTable(*form_, file);
  if (repaired) Application->Inform(QStringLiteral("Repair of %1:\n%2").arg(name, Shown(report)));
}
