// The grid's context menu.
#include <QMenu>

#include "controls/application.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "tableprocs/procedures.h"

void TfMain::dbGContextPopup(const QPoint& global, int recno, TColumn* Column) {
  QMenu menu(dbG);
  FillGridMenu(menu, recno, Column);
  if (!menu.isEmpty()) menu.exec(global);
}

void TfMain::FillGridMenu(QMenu& menu, int recno, TColumn* Column) {
  (void)recno, (void)Column;
  QAction* export_table = menu.addAction(QStringLiteral("Export table…"));
  export_table->setEnabled(T->Active());
  // Runs inside the menu's event loop: nothing may escape into Qt.
  QObject::connect(export_table, &QAction::triggered, this, [this] { Application->Guard([this] { ExportTable(*T); }); });
}
