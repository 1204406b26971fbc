#include "mainwindow/store_undo.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

#include "controls/event.h"
#include "controls/progress.h"
#include "dataaccess/database_error.h"
#include "dataaccess/kept_value.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"

struct TStoreUndo::Change {
  int recno = -1;
  // The record as the store left it: the undo finds it so, or refuses.
  QByteArray record_after;
  std::vector<std::unique_ptr<TKeptValue>> values;
};

TStoreUndo::TStoreUndo(TfMain* form) : QObject(form), form_(form) {
  Action = new QAction(QStringLiteral("Undo last change"), this);
  Action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
  Action->setShortcutContext(Qt::WindowShortcut);
  Action->setEnabled(false);
  form->addAction(Action);
  connect(Action, &QAction::triggered, this, [this] { RaiseEvent([this] { Undo(); }); });

  TTable* table = form->T;
  connect(table, &TTable::AboutToStore, this, [this](int recno, const QList<int>& fields) { Keep(recno, fields); });
  connect(table, &TTable::Stored, this, [this](int recno) { Commit(recno); });
  // Another table (or the same one opened again): its records are others.
  connect(table, &TTable::ActiveChanged, this, [this] { Forget(); });
  // An edit not stored yet can be undone too (see Undo).
  connect(table, &TTable::StateChanged, this, [this] { UpdateAction(); });

  form->ValueMenu->AddSection([this](QMenu& menu, const TValueTarget&) { menu.addAction(Action); });
}

TStoreUndo::~TStoreUndo() = default;

void TStoreUndo::Keep(int recno, const QList<int>& fields) {
  pending_.reset();
  if (undoing_ || recno < 0) return;  // a new record has no values to put back
  auto change = std::make_unique<Change>();
  change->recno = recno;
  // Raised inside the table's store: nothing may escape. A value that
  // cannot be kept (unreadable, no room for its file) leaves nothing to
  // undo; the store itself goes on.
  try {
    for (int field : fields) change->values.push_back(std::make_unique<TKeptValue>(*form_->T, field, MemoryLimit));
  } catch (...) {
    return;
  }
  pending_ = std::move(change);
}

void TStoreUndo::Commit(int recno) {
  if (undoing_) return;
  last_ = std::move(pending_);
  if (last_) {
    try {
      if (last_->recno != recno) throw EDatabaseError(QString());
      last_->record_after = form_->T->StoredRecord(recno);
    } catch (...) {
      last_.reset();
    }
  }
  UpdateAction();
}

bool TStoreUndo::CanUndo() const {
  const TTable& table = *form_->T;
  return last_ != nullptr || (table.Active() && table.State() != dsBrowse);
}

void TStoreUndo::UpdateAction() { Action->setEnabled(CanUndo()); }

void TStoreUndo::Forget() {
  pending_.reset();
  last_.reset();
  UpdateAction();
}

void TStoreUndo::Undo() {
  TTable& table = *form_->T;
  // An edit not stored yet is a change like any other: stored, it is the
  // one undone.
  if (table.Active() && table.State() != dsBrowse) table.Post();
  if (!last_) throw EDatabaseError(QStringLiteral("There is no change to undo"));
  const Change& change = *last_;
  if (!table.Active() || change.recno >= table.RecordCount() || table.StoredRecord(change.recno) != change.record_after) {
    const int recno = change.recno;
    Forget();
    throw EDatabaseError(QStringLiteral("Cannot undo the last change: record %1 changed or is gone since. Nothing was changed")
                             .arg(recno + 1));
  }
  table.MoveTo(change.recno);
  undoing_ = true;
  const auto done = qScopeGuard([this] { undoing_ = false; });
  if (PutBack(change)) Forget();
}

bool TStoreUndo::PutBack(const Change& change) {
  TTable& table = *form_->T;
  // Values held in memory go back as one edit of the record, posted.
  bool edited = false;
  try {
    for (const auto& value : change.values) {
      if (value->InFile()) continue;
      table.Edit();
      edited = true;
      TField* field = table.Fields(value->Field());
      if (value->Bytes().isEmpty())
        field->Clear();
      else
        field->SetAsBytes(value->Bytes());
    }
    if (edited) table.Post();
  } catch (...) {
    // Nothing of the undo stays as an edit: the record shows what is stored.
    table.Cancel();
    throw;
  }
  // Larger values are streamed back from their files, each a store of its own.
  for (const auto& value : change.values) {
    if (!value->InFile()) continue;
    TProgress progress(QStringLiteral("Undoing the last change…"));
    if (!table.StoreFileInField(value->Field(), value->FilePath(),
                                [&progress](qint64 done, qint64 total) { return progress.Step(done, total); }))
      return false;
  }
  return true;
}
