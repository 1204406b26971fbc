#include "mainwindow/editor_hex_view.h"

#include <QAction>
#include <QMenu>

#include "controls/align_layout.h"
#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/event.h"
#include "controls/find_bar.h"
#include "controls/panel.h"
#include "dataaccess/data_source.h"
#include "dataaccess/table.h"
#include "mainwindow/editor_menu.h"
#include "mainwindow/main_form.h"
#include "mainwindow/memo_find.h"

TEditorHexView::TEditorHexView(TfMain* form) : QObject(form), form_(form) {
  dbHex = new TDBHexView(form->pMain);
  dbHex->SetDataSource(form->DST);
  dbHex->setVisible(false);
  TAlignLayout::Of(form->pMain)->SetAlign(dbHex, alClient, 252);

  Action = new QAction(QStringLiteral("Hex view"), this);
  Action->setCheckable(true);
  Action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  Action->setShortcutContext(Qt::WindowShortcut);
  form->addAction(Action);
  connect(Action, &QAction::triggered, this, [this](bool on) {
    RaiseEvent([&] { Set(on); });
    // The click has checked it already; refused, the view stays as it was.
    Action->setChecked(on_);
  });
}

bool TEditorHexView::Viewable(const TFieldDef& d) {
  return d.DataType == ftBlob || d.DataType == ftBytes || d.DataType == ftParadoxOle;
}

bool TEditorHexView::ViewableField(const QString& name) const {
  const TTable* table = form_->T;
  const int index = name.isEmpty() || !table->Active() ? -1 : table->FieldDefs().IndexOf(name);
  return index >= 0 && Viewable(table->FieldDefs()[index]);
}

void TEditorHexView::AddMenuEntries(QMenu& menu, const TValueTarget& target) {
  switch (target.place) {
    case TValuePlace::Memo:
      if (form_->dbM->isHidden() || form_->dbM->DataField().isEmpty()) return;
      if (ViewableField(target.field)) menu.addAction(Action);
      return;
    case TValuePlace::Hex:
      menu.addAction(Action);
      return;
    case TValuePlace::Picture:
      return;
    case TValuePlace::Grid: {
      if (target.record < 0 || !ViewableField(target.field)) return;
      // Checked while the editor panel shows this cell's field as hex.
      QAction* hex = TValueMenu::AddAction(menu, QStringLiteral("Hex view"), target, [this, target] {
        if (!dbHex->isHidden() && dbHex->DataField() == target.field) {
          Set(false);
          return;
        }
        const TFieldDefs& defs = form_->T->FieldDefs();
        const int index = defs.IndexOf(target.field);
        ShowField(defs[index]);
        form_->dbG->SetSelectedField(form_->T->Fields(index));
      });
      hex->setCheckable(true);
      hex->setChecked(!dbHex->isHidden() && dbHex->DataField() == target.field);
      return;
    }
  }
}

void TEditorHexView::Set(bool on) {
  TfMain& form = *form_;
  // Text typed in the memo goes into the record before the view changes.
  if (on && !form.dbM->isHidden()) form.dbM->UpdateRecord();
  on_ = on;
  Action->setChecked(on);
  // The field on the panel (or, when it shows nothing, the grid's current
  // one: an OLE field) again, in the view now chosen.
  QString name = form.DBI->isHidden() ? form.EditorMenu->Field() : QString();
  if (name.isEmpty() && form.DBI->isHidden() && form.T->Active() && form.dbG->SelectedField())
    name = form.dbG->SelectedField()->FieldName();
  const int index = name.isEmpty() || !form.T->Active() ? -1 : form.T->FieldDefs().IndexOf(name);
  if (index >= 0) {
    form.SelectEditorField(form.T->FieldDefs()[index]);
  } else {
    Apply();
  }
}

void TEditorHexView::Apply() {
  TfMain& form = *form_;
  const QString name = form.dbM->DataField();
  const int index = name.isEmpty() || !form.T->Active() ? -1 : form.T->FieldDefs().IndexOf(name);
  const bool editor_shown = !form.dbM->isHidden() || !dbHex->isHidden();
  const bool hex = on_ && editor_shown && index >= 0 && Viewable(form.T->FieldDefs()[index]);
  if (hex) {
    dbHex->SetDataField(name);
    form.dbM->setVisible(false);
    form.MemoFind->findBar->setVisible(false);
    dbHex->setVisible(true);
  } else {
    dbHex->setVisible(false);
    dbHex->SetDataField(QString());
  }
}

void TEditorHexView::ShowField(const TFieldDef& d) {
  if (!Viewable(d)) return;
  TfMain& form = *form_;
  form.dbM->UpdateRecord();
  form.DBI->setVisible(false);
  form.dbM->setVisible(false);
  form.MemoFind->findBar->setVisible(false);
  // Bound like the memo editor would be, so the panel reads the same.
  form.dbM->SetDataField(d.Name);
  form.pMemo->SetCaption(d.Name);
  form.pMemo->SetHint(form.GetHint(d.DataType));
  on_ = true;
  Action->setChecked(true);
  dbHex->SetDataField(d.Name);
  dbHex->setVisible(true);
}
