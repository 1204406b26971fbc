// The editor panel's context menu: the memo editor's own editing actions,
// then the value actions for the field and record the panel shows.
#include "mainwindow/editor_menu.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <memory>

#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/event.h"
#include "dataaccess/table.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/main_form.h"

TEditorMenu::TEditorMenu(TfMain* form) : QObject(form), form_(form) {}

void TEditorMenu::Watch(QWidget* control) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(control, &QWidget::customContextMenuRequested, this,
          [this, control](const QPoint& pos) { ContextMenu(control, pos); });
}

QString TEditorMenu::Field() const {
  if (!form_->dbM->isHidden()) return form_->dbM->DataField();
  TDBHexView* hex = form_->HexView->dbHex;
  if (!hex->isHidden()) return hex->DataField();
  if (!form_->DBI->isHidden()) return form_->DBI->DataField();
  return QString();
}

TValueTarget TEditorMenu::Target(TValuePlace place, QWidget* widget) const {
  TValueTarget target;
  target.place = place;
  target.table = form_->T;
  target.widget = widget;
  target.record = form_->T->Active() ? form_->T->RecNo() : -1;
  target.field = Field();
  return target;
}

TValuePlace TEditorMenu::Place() const {
  if (!form_->DBI->isHidden()) return TValuePlace::Picture;
  if (!form_->HexView->dbHex->isHidden()) return TValuePlace::Hex;
  return TValuePlace::Memo;
}

void TEditorMenu::ContextMenu(QWidget* control, const QPoint& pos) {
  // Called by Qt: an error ends here, in the error box.
  RaiseEvent([&] { Show(control, pos); });
}

void TEditorMenu::Show(QWidget* control, const QPoint& pos) {
  TDBMemo* memo = form_->dbM;
  std::unique_ptr<QMenu> menu(control == memo ? memo->createStandardContextMenu() : new QMenu);
  // The menu keeps the focus in the memo: its typed text goes into the
  // record now, as leaving the memo would put it, so that the entries see
  // the value shown. Text the field refuses stays pending, as there.
  try {
    memo->UpdateRecord();
  } catch (...) {
  }
  // A scrolling view's position is in its viewport, inside its frame.
  auto* scrolling = qobject_cast<QAbstractScrollArea*>(control);
  const QPoint global = scrolling ? scrolling->viewport()->mapToGlobal(pos) : control->mapToGlobal(pos);
  form_->ValueMenu->Popup(*menu, Target(Place(), control), global);
}
