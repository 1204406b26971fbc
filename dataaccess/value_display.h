// A field's stored value as text: the bytes a record holds for a field
// that is not a BLOB, the whole value for a BLOB (empty when NULL).
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/codepage.h"
#include "paradox/field_descriptor.h"

// What the editors show and edit: memo text whole, binary as its hex text,
// bytes in their readable form, other values as ValueText writes them;
// graphic and OLE values as their grid text. Throws EDatabaseError for a
// value that does not decode.
QString StoredValueText(const paradox::Field& f, const std::string& value, const paradox::CodePage& code_page);

// What a grid cell shows: BLOB values shortened to a line or a summary
// (BlobDisplayText), other values as StoredValueText.
QString StoredValueDisplay(const paradox::Field& f, const std::string& value, const paradox::CodePage& code_page);

// A BLOB cell's text from the value's first bytes, which the record holds
// (`leader`), when they tell it; `length` is the whole value's. False when
// the whole value is needed.
bool BlobLeaderDisplay(const paradox::Field& f, std::string_view leader, uint64_t length,
                       const paradox::CodePage& code_page, QString* text);
