/*
 * Ties the hex view to one field of the current record. LoadFromField copies the field's bytes
 * into the view; changes go back through BeginChange, which puts the record in edit mode, and
 * StoreBytes, which writes the whole value to the field. While StoreBytes runs, storing_ keeps
 * DataChanged from reloading the view under the user's cursor. Large binary and OLE values take
 * another path, ShowPaged, which hands the view a reader instead of the bytes.
 */
#include "controls/db_hex_view.h"

#include <QKeyEvent>
#include <QLocale>

#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"
#include "dataaccess/value_parse.h"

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
    // source_ is cleared before the load, so Field() does not reach for the dying source and the
    // view ends up empty.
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
  if (field && ShowPaged(field)) return;
  setToolTip(QString());
  bool readable = false;
  if (field) RaiseEvent([&] {
    bytes = field->AsBytes();
    readable = true;
  });
  const TFieldType type = field ? field->DataType() : ftUnknown;
  SetFixedLength(type == ftBytes);
  // A value that could not be read is not typed over.
  SetReadOnly(!readable || (type != ftBlob && type != ftBytes));
  // Both are taken before SetBytes replaces the content. The cursor goes back only where the new
  // value still reaches: offset 12 is restored in a 12-byte value but not in an 8-byte one.
  const qsizetype at = CursorOffset();
  const bool chars = InCharacterColumn();
  SetBytes(bytes);
  if (at > 0 && at <= bytes.size()) SetCursor(at, chars);
}

bool TDBHexView::ShowPaged(TField* field) {
  const TFieldType type = field->DataType();
  if (type != ftBlob && type != ftParadoxOle) return false;
  TTable* table = field->DataSet();
  const int index = field->Index();
  qint64 length = -1;
  RaiseEvent([&] { length = table->ValueLength(index); });
  // A length that could not be read is still -1 and also ends here, so LoadFromField goes on with
  // the ordinary read.
  if (length <= kLargestTextValue) return false;
  SetFixedLength(false);
  SetPagedBytes(length, [table, index](qint64 offset, qint64 n) {
    // Called while painting: a part that cannot be read shows as "??".
    try {
      return table->ValuePart(index, offset, n);
    } catch (...) {
      return QByteArray();
    }
  });
  setToolTip(QStringLiteral("%1 bytes, read a part at a time as they come into view: too large to edit here "
                            "(Export value… and Import value… move it whole)")
                 .arg(QLocale(QLocale::English).toString(length)));
  return true;
}

void TDBHexView::keyPressEvent(QKeyEvent* event) {
  TField* field = Field();
  if (field && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    TTable* table = field->DataSet();
    // Outside edit and insert mode there is nothing to drop, and Esc goes on to the base class.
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
    // The state is read back after Edit() and decides the result; if Edit() throws, editing stays
    // false.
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
