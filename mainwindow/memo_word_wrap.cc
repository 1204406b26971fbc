#include "mainwindow/memo_word_wrap.h"

#include <QAction>
#include <QMenu>

#include "controls/db_memo.h"
#include "mainwindow/main_form.h"

TMemoWordWrap::TMemoWordWrap(TfMain* form) : QObject(form), form_(form) {
  Action = new QAction(QStringLiteral("Word wrap"), this);
  Action->setCheckable(true);
  Action->setChecked(form->dbM->lineWrapMode() != QPlainTextEdit::NoWrap);
  connect(Action, &QAction::toggled, this, [this](bool on) {
    form_->dbM->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
}

void TMemoWordWrap::AddMenuEntries(QMenu& menu, const TValueTarget& target) {
  if (target.place != TValuePlace::Memo || form_->dbM->isHidden() || form_->dbM->DataField().isEmpty()) return;
  menu.addAction(Action);
}
