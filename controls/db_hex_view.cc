#include "controls/db_hex_view.h"

#include <QKeyEvent>

#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"

TDBHexView::TDBHexView(QWidget* parent) : THexView(parent) {
  OnBeginChange = [this] { return BeginChange(); };
  OnChanged = [this] { StoreBytes(); };
}

void TDBHexView::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    ReloadOnRecordChanges(source_, this, [this] { LoadFromField(); });
    connect(source_, &TDataSource::DataChanged, this, [this] {
      if (!storing_) LoadFromField();
    });
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      LoadFromField();
    });
  }
  LoadFromField();
}

void TDBHexView::SetDataField(const QString& name) {
  if (name == field_) return;
  field_ = name;
  LoadFromField();
}

TField* TDBHexView::Field() const { return BoundField(source_, field_); }

void TDBHexView::LoadFromField() {
  QByteArray bytes;
  TField* field = Field();
  bool readable = false;
  if (field) RaiseEvent([&] {
    bytes = field->AsBytes();
    readable = true;
  });
  const TFieldType type = field ? field->DataType() : ftUnknown;
  SetFixedLength(type == ftBytes);
  // A value that could not be read is not typed over.
  SetReadOnly(!readable || (type != ftBlob && type != ftBytes));
  const qsizetype at = CursorOffset();
  const bool chars = InCharacterColumn();
  SetBytes(bytes);
  if (at > 0 && at <= bytes.size()) SetCursor(at, chars);
}

void TDBHexView::keyPressEvent(QKeyEvent* event) {
  TField* field = Field();
  if (field && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    TTable* table = field->DataSet();
    if (table->State() == dsEdit || table->State() == dsInsert) {
      event->accept();
      RaiseEvent([table] { table->Cancel(); });
      return;
    }
  }
  THexView::keyPressEvent(event);
}

bool TDBHexView::BeginChange() {
  TField* field = Field();
  if (!field) return false;
  bool editing = false;
  RaiseEvent([&] {
    source_->Edit();
    const TDataSetState state = field->DataSet()->State();
    editing = state == dsEdit || state == dsInsert;
  });
  return editing;
}

void TDBHexView::StoreBytes() {
  TField* field = Field();
  if (!field) return;
  storing_ = true;
  RaiseEvent([&] { field->SetAsBytes(Bytes()); });
  storing_ = false;
}
