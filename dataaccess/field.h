// A field object of an open table: reads and writes its value in the
// table's current record (or the record being edited).
#pragma once

#include <QByteArray>
#include <QString>

#include "dataaccess/field_type.h"

class TTable;

class TField {
 public:
  TField(TTable* table, int index, const QString& name, TFieldType type)
      : table_(table), index_(index), name_(name), type_(type) {}

  const QString& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Index() const { return index_; }
  TTable* DataSet() const { return table_; }
  // M B F O G: a BLOB field of the data-access layer (Bytes is not one).
  bool IsBlob() const;

  bool IsNull() const;
  // BLOB fields: the exact bytes of the value. Bytes fields: the raw bytes.
  QByteArray AsBytes() const;
  // Text of the value: memos decoded with the table's code page (line ends
  // as stored); formatted memos: their plain text; binary values one
  // Latin-1 character per byte (control bytes as control pictures, see
  // binary_text.h); Bytes fields in their readable form, hex pairs such as
  // "31 00 32" (readable_bytes.h); other fields as the grid shows them.
  QString AsString() const;
  // What the grid shows in a cell of this field for the current record.
  QString DisplayText() const;

  // Both need the table in edit or insert state ("Not in edit or insert mode").
  // SetAsString encodes with the table's code page (best fit; a character
  // without one is an EDatabaseError and changes nothing); for Bytes fields
  // it parses the readable form.
  void SetAsString(const QString& text);
  void SetAsBytes(const QByteArray& bytes);
  void Clear();

  // Formatted memos are a binary structure: shown as their plain text, never
  // stored from text. Graphic and OLE values are not text either.
  bool CanEditAsText() const;
  // Why the value cannot be edited as text; empty when it can.
  QString TextEditRefusal() const;
  // A binary value too large to be shown as text (it is never read whole).
  bool TooLargeForText() const;
  void CheckEditableAsText() const;  // throws the reason when it cannot

 private:
  TTable* table_;
  int index_;
  QString name_;
  TFieldType type_;
};
