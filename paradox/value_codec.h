// Encoding of field values inside records (big-endian, sign-flipped; see
// the format notes in format.md).
#pragma once

#include <string>
#include <string_view>

#include "paradox/codepage.h"
#include "paradox/field.h"
#include "paradox/status.h"
#include "paradox/value.h"

namespace paradox {

// The text of an Alpha field's bytes ends at its first NUL; 0 is NULL (Alpha
// has no empty string apart from NULL; bytes after a leading NUL are
// leftovers).
size_t AlphaLength(std::string_view raw);

// Decodes `raw` (exactly field.width bytes) into `value`. BLOB fields give
// Kind::kBlob with the length, or kNull when empty.
Status DecodeField(const Field& field, std::string_view raw, Value* value);

// Encodes a non-BLOB value into exactly field.width bytes. Values that the
// format cannot hold (most negative integers, NaN, too long text) fail.
Status EncodeField(const Field& field, const Value& value, std::string* raw);

}  // namespace paradox
