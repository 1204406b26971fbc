#include "controls/db_memo.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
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
    ReloadOnRecordChanges(source_, this, [this] { LoadFromField(); });
    connect(source_, &TDataSource::DataChanged, this, [this] {
      if (!flushing_) LoadFromField();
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
  // Text typed for the old field goes into it before the editor moves on.
  if (modified_ && name != field_) RaiseEvent([this] { UpdateRecord(); });
  field_ = name;
  LoadFromField();
}

TField* TDBMemo::Field() const {
  return BoundField(source_, field_);
}

void TDBMemo::LoadFromField() {
  QString text;
  TField* field = Field();
  // A value that could not be read (damaged .MB) is shown empty and cannot
  // be typed over: what is stored may still be recovered by other means.
  bool readable = false;
  if (field) RaiseEvent([&] {
    text = NormalizeLineEnds(field->AsString());
    readable = true;
  });
  loading_ = true;
  if (text != toPlainText()) setPlainText(text);  // same text: keep the cursor
  setReadOnly(!readable);
  modified_ = false;
  loading_ = false;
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
  // Changes that came by another road than a key (context menu, drop) while
  // the record could not be edited are undone.
  TField* field = Field();
  if (!field) return;
  const TDataSetState state = field->DataSet()->State();
  if (state != dsEdit && state != dsInsert && !BeginChange()) {
    QMetaObject::invokeMethod(this, [this] { LoadFromField(); }, Qt::QueuedConnection);
  }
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
    if (table->State() == dsEdit || table->State() == dsInsert) {
      event->accept();
      modified_ = false;
      RaiseEvent([table] { table->Cancel(); });
      LoadFromField();
      return;
    }
  }
  if (field && !isReadOnly() && ChangesText(event)) {
    const TDataSetState state = field->DataSet()->State();
    if (state != dsEdit && state != dsInsert && !BeginChange()) {
      event->accept();  // the keystroke is dropped
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
  TField* field = Field();
  if (field) {
    const TDataSetState state = field->DataSet()->State();
    if (state != dsEdit && state != dsInsert && !BeginChange()) return;
  }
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
    field->SetAsString(toPlainText());
  } catch (...) {
    flushing_ = false;
    throw;
  }
  flushing_ = false;
  modified_ = false;
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  RaiseEvent([this] { UpdateRecord(); });
}
