// The grid's context menu: the value menu for the cell under the pointer.
#include <QMenu>

#include "controls/application.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"

TValueTarget TfMain::GridTarget(int recno, TColumn* Column) const {
  TValueTarget target;
  target.place = TValuePlace::Grid;
  target.table = T;
  target.widget = dbG;
  target.record = recno;
  if (Column) target.field = Column->FieldName;
  return target;
}

void TfMain::dbGContextPopup(const QPoint& global, int recno, TColumn* Column) {
  const TValueTarget target = GridTarget(recno, Column);
  // The clicked row becomes current first, as a left click makes it: the
  // menu's entries then read the value the cell shows. A refused move (an
  // edit the table cannot store) ends here, after its error box.
  target.MakeCurrent();
  QMenu menu(dbG);
  ValueMenu->Popup(menu, target, global);
}

void TfMain::FillGridMenu(QMenu& menu, int recno, TColumn* Column) {
  ValueMenu->Fill(menu, GridTarget(recno, Column));
}
