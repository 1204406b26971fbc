#include "mainwindow/grid_menu.h"

#include <QMenu>

#include "controls/db_grid.h"
#include "mainwindow/main_form.h"

TGridMenu::TGridMenu(TfMain* form) : QObject(form), form_(form) {
  form->dbG->OnContextPopup = [this](const QPoint& global, int recno, TColumn* Column) {
    Popup(global, recno, Column);
  };
}

TValueTarget TGridMenu::Target(int recno, TColumn* Column) const {
  TValueTarget target;
  target.place = TValuePlace::Grid;
  target.table = form_->T;
  target.widget = form_->dbG;
  target.record = recno;
  if (Column) target.field = Column->FieldName;
  return target;
}

void TGridMenu::Popup(const QPoint& global, int recno, TColumn* Column) {
  const TValueTarget target = Target(recno, Column);
  // The clicked row becomes current first, as a left click makes it: the
  // menu's entries then read the value the cell shows. A refused move (an
  // edit the table cannot store) ends here, after its error box.
  target.MakeCurrent();
  QMenu menu(form_->dbG);
  form_->ValueMenu->Popup(menu, target, global);
}

void TGridMenu::Fill(QMenu& menu, int recno, TColumn* Column) { form_->ValueMenu->Fill(menu, Target(recno, Column)); }
