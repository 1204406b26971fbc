// Text typed into a field turned into the bytes the field stores: the
// inverse of StoredValueText (value_display.h) for the types a user may
// type. Refused text throws EDatabaseError naming the field.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "paradox/codepage.h"
#include "paradox/field_descriptor.h"

struct TTypedValue {
  const paradox::Field& field;
  const QString& name;  // the field's name, for the errors
  const paradox::CodePage& code_page;
  // What the field shows now, and the value it holds now (edits
  // included); each is read only when the field's type needs it.
  std::function<QString()> shown_text;
  std::function<std::string()> current_value;
};

// Why text is refused: for a formatted memo (its formatting would be lost),
// and for a field that holds no text (a picture, an OLE object).
QString FormattedMemoRefusal();
QString NoTextRefusal(const QString& field_name);
// A binary value too large to show and edit as text (`length` bytes).
QString TooLargeForTextRefusal(const QString& field_name, qint64 length);
// Binary values longer than this are not shown as text: a text of one
// character per byte takes several times the value's memory.
constexpr qint64 kLargestTextValue = qint64{8} << 20;

// The stored bytes for `text` (a BLOB's whole value, a non-BLOB's bytes in
// the record); nullopt when `text` is what the field shows already.
std::optional<std::string> ParseFieldText(const TTypedValue& field, const QString& text);
