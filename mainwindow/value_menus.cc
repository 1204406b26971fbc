// The editor panel's context menu: the memo editor's own editing actions,
// then the value actions for the field and record the panel shows.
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
