#include "mainwindow/table_find.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextCursor>

#include "controls/align_layout.h"
#include "controls/db_memo.h"
#include "controls/event.h"
#include "controls/find_bar.h"
#include "controls/input_hold.h"
#include "controls/progress.h"
#include "controls/search_bar.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "mainwindow/memo_find.h"
#include "mainwindow/value_menu.h"

TTableFind::TTableFind(TfMain* form) : QObject(form), form_(form) {
  findBar = new TSearchBar(QStringLiteral("Find in table:"), form);
  TAlignLayout::Of(form)->SetAlign(findBar, alTop, findBar->sizeHint().height());
  findBar->OnFind = [this](bool backward) {
    Find(backward ? TSearchDirection::Backward : TSearchDirection::Forward);
  };
  findBar->OnClose = [this] { form_->dbG->setFocus(Qt::ShortcutFocusReason); };
  form->installEventFilter(this);
}

void TTableFind::Open() { findBar->Open(); }

bool TTableFind::FindNext() { return Find(TSearchDirection::Forward); }
bool TTableFind::FindPrevious() { return Find(TSearchDirection::Backward); }

void TTableFind::AddMenuEntries(QMenu& menu, const TValueTarget& target) {
  if (target.place != TValuePlace::Grid) return;
  QAction* find = menu.addAction(QStringLiteral("Find in table…\tCtrl+Shift+F"), this, [this] { Open(); });
  find->setEnabled(form_->T->Active());
}

bool TTableFind::Find(TSearchDirection direction) {
  const QString text = findBar->Text();
  if (text.isEmpty() || !form_->T->Active()) {
    Open();
    return false;
  }
  bool found = false;
  RaiseEvent([&] { found = Search(direction, text); });
  return found;
}

bool TTableFind::Search(TSearchDirection direction, const QString& text) {
  TTable& table = *form_->T;
  findBar->SetStatus(QString());
  // The search reads the table's files: an edit goes in first, as before
  // any move (a refused one throws, and nothing is looked for).
  table.CheckBrowseMode();
  const TField* column = form_->dbG->SelectedField();
  const int field = column ? column->Index() : (direction == TSearchDirection::Forward ? -1 : table.FieldCount());
  std::unique_ptr<TTableSearch> search = table.TextSearch(text);
  TSearchHit hit;
  TTableSearch::Outcome outcome;
  {
    TInputHold hold(form_);
    TProgress progress(QStringLiteral("Finding \u201C%1\u201D…").arg(text));
    outcome = search->Find(table.RecNo(), field, direction,
                           [&](qint64 done, qint64 total) { return progress.Step(done, total); }, &hit);
  }
  const int unreadable = search->UnreadableValues();
  const QString skipped = unreadable == 0 ? QString()
                          : QStringLiteral(" (%1 %2 could not be read)").arg(unreadable).arg(unreadable == 1 ? "value" : "values");
  if (outcome == TTableSearch::Outcome::Cancelled) {
    findBar->SetStatus(QStringLiteral("Search cancelled"));
    return false;
  }
  if (outcome == TTableSearch::Outcome::NotFound) {
    findBar->SetStatus(QStringLiteral("Text not found") + skipped);
    return false;
  }
  ShowMatch(hit, text);
  findBar->SetStatus(skipped.trimmed());
  return true;
}

void TTableFind::ShowMatch(const TSearchHit& hit, const QString& text) {
  TTable& table = *form_->T;
  table.MoveTo(hit.record);
  // As a click on the cell: the column selected, its field in the editor.
  form_->dbG->SetSelectedField(table.Fields(hit.field));
  form_->SelectEditorField(table.FieldDefs()[hit.field]);
  TDBMemo* memo = form_->dbM;
  if (memo->isHidden() || memo->DataField() != table.FieldDefs()[hit.field].Name) return;
  QTextCursor match(memo->document());
  match.setPosition(static_cast<int>(hit.offset));
  match.setPosition(static_cast<int>(hit.offset + text.size()), QTextCursor::KeepAnchor);
  memo->setTextCursor(match);
  // The memo's bar takes the selected match as its text; Enter here goes
  // on through the table.
  form_->MemoFind->findBar->Open();
  findBar->TextBox()->setFocus(Qt::ShortcutFocusReason);
}

bool TTableFind::eventFilter(QObject* watched, QEvent* event) {
  if (watched != form_ || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (key->key() != Qt::Key_F || mods != (Qt::ControlModifier | Qt::ShiftModifier) || !form_->T->Active())
    return false;
  Open();
  key->accept();
  return true;
}
