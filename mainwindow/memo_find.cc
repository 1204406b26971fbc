#include "mainwindow/memo_find.h"

#include <QKeyEvent>
#include <QMenu>

#include "controls/align_layout.h"
#include "controls/db_memo.h"
#include "controls/find_bar.h"
#include "controls/panel.h"
#include "mainwindow/main_form.h"

TMemoFind::TMemoFind(TfMain* form) : QObject(form), form_(form) {
  findBar = new TFindBar(form->dbM, form->pMain);
  TAlignLayout::Of(form->pMain)->SetAlign(findBar, alBottom, findBar->sizeHint().height());
  form->installEventFilter(this);
}

bool TMemoFind::MemoShowsField() const { return !form_->dbM->isHidden() && !form_->dbM->DataField().isEmpty(); }

void TMemoFind::AddMenuEntries(QMenu& menu, const TValueTarget& target) {
  if (target.place != TValuePlace::Memo || !MemoShowsField()) return;
  menu.addAction(QStringLiteral("Find…\tCtrl+F"), this, [this] { findBar->Open(); });
}

bool TMemoFind::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (key->key() != Qt::Key_F || mods != Qt::ControlModifier || !MemoShowsField()) return false;
  findBar->Open();
  key->accept();
  return true;
}
