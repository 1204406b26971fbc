// The editor panel's context menu: the memo editor's own editing actions,
// then the value actions for the field and record the panel shows.
#include <QAbstractScrollArea>
#include <QMenu>
#include <memory>

#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/event.h"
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
  else if (!dbHex->isHidden())
    target.field = dbHex->DataField();
  else if (!DBI->isHidden())
    target.field = DBI->DataField();
  return target;
}

TValuePlace TfMain::EditorPlace() const {
  if (!DBI->isHidden()) return TValuePlace::Picture;
  if (!dbHex->isHidden()) return TValuePlace::Hex;
  return TValuePlace::Memo;
}

void TfMain::EditorContextMenu(QWidget* control, const QPoint& pos) {
  // Called by Qt: an error ends here, in the error box.
  RaiseEvent([&] { ShowEditorMenu(control, pos); });
}

void TfMain::ShowEditorMenu(QWidget* control, const QPoint& pos) {
  std::unique_ptr<QMenu> menu(control == dbM ? dbM->createStandardContextMenu() : new QMenu);
  // The menu keeps the focus in the memo: its typed text goes into the
  // record now, as leaving the memo would put it, so that the entries see
  // the value shown. Text the field refuses stays pending, as there.
  try {
    dbM->UpdateRecord();
  } catch (...) {
  }
  // A scrolling view's position is in its viewport, inside its frame.
  auto* scrolling = qobject_cast<QAbstractScrollArea*>(control);
  const QPoint global = scrolling ? scrolling->viewport()->mapToGlobal(pos) : control->mapToGlobal(pos);
  ValueMenu->Popup(*menu, EditorTarget(EditorPlace(), control), global);
}
