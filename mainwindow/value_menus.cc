// The value context menus: on the editor panel (after the memo editor's own
// editing actions) for the field and record the panel shows, and on a grid
// cell for that cell's field and record.
#include <QMenu>
#include <memory>

#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"

TValueTarget TfMain::EditorTarget(TValuePlace place, QWidget* widget) const {
  TValueTarget target;
  target.place = place;
  target.table = T;
  target.widget = widget;
  target.record = T->Active() ? T->RecNo() : -1;
  if (!dbM->isHidden())
    target.field = dbM->DataField();
  else if (!DBI->isHidden())
    target.field = DBI->DataField();
  return target;
}

void TfMain::EditorContextMenu(QWidget* control, const QPoint& pos) {
  const bool picture = control == DBI || (control == pMemo && !DBI->isHidden());
  std::unique_ptr<QMenu> menu(control == dbM ? dbM->createStandardContextMenu() : new QMenu);
  // The memo's position is in its viewport, below and right of its frame.
  const QPoint global = control == dbM ? dbM->viewport()->mapToGlobal(pos) : control->mapToGlobal(pos);
  ValueMenu->Popup(*menu, EditorTarget(picture ? TValuePlace::Picture : TValuePlace::Memo, control), global);
}

void TfMain::GridContextMenu(const QPoint& global, int recno, TColumn* column) {
  TValueTarget target;
  target.place = TValuePlace::Grid;
  target.table = T;
  target.widget = dbG;
  target.record = recno;
  if (column) target.field = column->FieldName;
  // The clicked row becomes current first, as a left click makes it: the
  // menu's entries then read the value the cell shows. A refused move
  // (an edit the table cannot store) ends here, after its error box.
  target.MakeCurrent();
  QMenu menu;
  ValueMenu->Popup(menu, target, global);
}
