#include "controls/db_memo.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/database_error.h"
#include "dataaccess/field.h"
#include "dataaccess/memo_text.h"
#include "dataaccess/table.h"

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::TextChanged);
}

void TDBMemo::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) {
    disconnect(source_, nullptr, this, nullptr);
    source_->RemoveUpdateRecordHandlers(this);
  }
  source_ = source;
  if (source_) {
    ReloadOnRecordChanges(source_, this, [this] {
      can_restore_ = false;
      LoadFromField();
    });
    connect(source_, &TDataSource::EditCancelled, this, [this] { KeepDroppedText(); });
    connect(source_, &TDataSource::DataChanged, this, [this] {
      // Another field of the record being edited changed: what was typed
      // here and has not gone into the record yet stays.
      if (flushing_ || (modified_ && Editing())) return;
      LoadFromField();
    });
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      LoadFromField();
    });
    source_->AddUpdateRecordHandler(this, [this] { UpdateRecord(); });
  }
  LoadFromField();
}

void TDBMemo::SetDataField(const QString& name) {
  // The same field again (a click on its cell, a key released in its
  // column) must not reload it: that would throw away an edit in progress.
  if (name == field_) return;
  // Text typed for the old field goes into it before the editor moves on;
  // when the field refuses it, the editor stays where it is, text and all.
  if (modified_) UpdateRecord();
  field_ = name;
  can_restore_ = false;
  LoadFromField();
}

TField* TDBMemo::Field() const {
  return BoundField(source_, field_);
}

bool TDBMemo::Editing() const {
  TField* field = Field();
  if (!field) return false;
  const TDataSetState state = field->DataSet()->State();
  return state == dsEdit || state == dsInsert;
}

void TDBMemo::LoadFromField() {
  QString text;
  QString refusal;
  TField* field = Field();
  // A value that could not be read (damaged .MB) is shown empty and cannot
  // be typed over: what is stored may still be recovered by other means.
  bool readable = false;
  // A binary value too large for text is never read here.
  if (field && field->TooLargeForText()) {
    refusal = field->TextEditRefusal();
  } else if (field) RaiseEvent([&] {
    try {
      text = NormalizeLineEnds(field->AsString());
      readable = true;
    } catch (const EDatabaseError& e) {
      refusal = e.Message();
      throw;
    }
  });
  if (readable) refusal = field->TextEditRefusal();
  loading_ = true;
  const int recno = field ? field->DataSet()->RecNo() : -1;
  const bool same_value = field && recno == shown_recno_ && field->FieldName() == shown_field_;
  shown_recno_ = recno;
  shown_field_ = field ? field->FieldName() : QString();
  if (text != EditorText()) {  // same text: keep the cursor
    const int top = verticalScrollBar()->value();
    const int left = horizontalScrollBar()->value();
    const int cursor = textCursor().position();
    setPlainText(text);
    if (same_value) {
      QTextCursor at = textCursor();
      at.setPosition(std::min(cursor, document()->characterCount() - 1));
      setTextCursor(at);
      verticalScrollBar()->setValue(top);
      horizontalScrollBar()->setValue(left);
    }
  }
  setReadOnly(!field || !refusal.isEmpty());
  SetRefusal(refusal);
  setPlaceholderText(field && field->TooLargeForText() ? refusal : QString());
  modified_ = false;
  loading_ = false;
}

void TDBMemo::SetRefusal(const QString& reason) {
  setToolTip(reason);
  // The window's face colour behind the text, as read-only edit boxes have.
  viewport()->setBackgroundRole(reason.isEmpty() ? QPalette::Base : QPalette::Window);
}

bool TDBMemo::BeginChange() {
  TField* field = Field();
  if (!field) return false;
  TTable* table = field->DataSet();
  bool editing = false;
  RaiseEvent([&] {
    field->CheckEditableAsText();
    source_->Edit();
    editing = table->State() == dsEdit || table->State() == dsInsert;
  });
  return editing;
}

void TDBMemo::TextChanged() {
  if (loading_) return;
  modified_ = true;
  can_restore_ = false;
  // Changes that came by another road than a key (context menu, drop) while
  // the record could not be edited are undone.
  TField* field = Field();
  if (!field) return;
  if (!Editing() && !BeginChange()) {
    QMetaObject::invokeMethod(this, [this] { LoadFromField(); }, Qt::QueuedConnection);
  }
}

QString TDBMemo::EditorText() const {
  // Blocks are separated by paragraph separators in the raw text; a line
  // break inside a block (never typed here, but pasted) ends a line too.
  QString text = document()->toRawText();
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  }
  return text;
}

void TDBMemo::KeepDroppedText() {
  const QString typed = EditorText();
  modified_ = false;
  LoadFromField();
  can_restore_ = typed != EditorText();
  if (can_restore_) dropped_text_ = typed;
}

void TDBMemo::RestoreDroppedText() {
  if (!Field() || isReadOnly() || (!Editing() && !BeginChange())) return;
  // One edit replacing the whole text, made like typing: a new edit.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(dropped_text_);
  setTextCursor(cursor);
  can_restore_ = false;
}

namespace {

bool ChangesText(QKeyEvent* event) {
  static const QKeySequence::StandardKey kEditing[] = {
      QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
      QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteStartOfWord,
      QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
      QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
      QKeySequence::InsertLineSeparator};
  for (auto key : kEditing) {
    if (event->matches(key)) return true;
  }
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      return true;
    default:
      break;
  }
  const QString text = event->text();
  return !text.isEmpty() && text[0].isPrint() &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace

void TDBMemo::keyPressEvent(QKeyEvent* event) {
  TField* field = Field();
  // Esc drops the edit on purpose, as in the grid: the record and the
  // editor go back to the stored value.
  if (field && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    TTable* table = field->DataSet();
    if (Editing()) {
      event->accept();
      RaiseEvent([table] { table->Cancel(); });
      return;
    }
  }
  if (can_restore_ && event->matches(QKeySequence::Undo)) {
    event->accept();
    RestoreDroppedText();
    return;
  }
  if (field && !isReadOnly() && ChangesText(event)) {
    if (!Editing() && !BeginChange()) {
      event->accept();  // the keystroke is dropped
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
  if (Field() && !Editing() && !BeginChange()) return;
  QPlainTextEdit::insertFromMimeData(source);
}

void TDBMemo::UpdateRecord() {
  if (!modified_) return;
  TField* field = Field();
  if (!field) {
    modified_ = false;
    return;
  }
  flushing_ = true;
  try {
    field->SetAsString(EditorText());
  } catch (...) {
    flushing_ = false;
    throw;
  }
  flushing_ = false;
  modified_ = false;
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A box, a chooser or a menu taking the focus is not the user leaving
  // the editor.
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  // The text goes into the record now if the field takes it. If it does
  // not, it stays here, pending, and the record stays in edit mode: storing
  // the record (another row, another table, closing) reports why, once.
  try {
    UpdateRecord();
  } catch (...) {
  }
}
