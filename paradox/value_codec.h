// Encoding of field values inside records (big-endian, sign-flipped; see
// the format notes in format.md).
#pragma once

#include <string>
#include <string_view>

#include "paradox/codepage.h"
#include "paradox/coding.h"
#include "paradox/field_descriptor.h"
#include "paradox/status.h"
#include "paradox/value.h"

namespace paradox {

// The text of an Alpha field's bytes ends at its first NUL; 0 is NULL (Alpha
// has no empty string apart from NULL; bytes after a leading NUL are
// leftovers).
size_t AlphaLength(std::string_view raw);

// Decodes `raw` (exactly field.width bytes) into `value`. BLOB fields give
// Kind::kBlob with the length, or kNull when empty. On failure `value` is
// NULL. Inline: a full read decodes every value of every record.
inline Status DecodeField(const Field& field, std::string_view raw, ValueView* value);
// The same into a Value that owns its bytes.
Status DecodeField(const Field& field, std::string_view raw, Value* value);

// Encodes a non-BLOB value into exactly field.width bytes. Values that the
// format cannot hold (most negative integers, NaN, too long text) fail.
Status EncodeField(const Field& field, const Value& value, std::string* raw);

namespace value_codec_internal {

inline bool IsIntType(FieldType t) {
  return t == FieldType::kShort || t == FieldType::kLong || t == FieldType::kAutoInc ||
         t == FieldType::kDate || t == FieldType::kTime;
}
inline int IntWidth(FieldType t) { return t == FieldType::kShort ? 2 : 4; }
inline Value::Kind IntKind(FieldType t) {
  if (t == FieldType::kDate) return Value::Kind::kDate;
  if (t == FieldType::kTime) return Value::Kind::kTime;
  return Value::Kind::kInteger;
}
// The parts of decoding that are rare, or long, or build a message.
void DecodeBcd(const Field& field, const char* p, ValueView* v);
Status WrongWidth(const Field& field, size_t got);
Status UnreadableType(const Field& field);

}  // namespace value_codec_internal

[[gnu::always_inline]] inline Status DecodeField(const Field& field, std::string_view raw, ValueView* v) {
  using namespace value_codec_internal;
  v->kind = Value::Kind::kNull;
  v->integer = 0;
  v->real = 0;
  v->boolean = false;
  v->bytes = {};
  if (raw.size() != field.width) return WrongWidth(field, raw.size());
  const char* p = raw.data();
  if (AllZero(p, raw.size())) return Status::OK();  // NULL for every type
  if (IsIntType(field.type)) {
    v->kind = IntKind(field.type);
    v->integer = GetRecordInt(p, IntWidth(field.type));
    return Status::OK();
  }
  switch (field.type) {
    case FieldType::kAlpha: {
      const size_t len = AlphaLength(raw);
      if (len == 0) return Status::OK();
      v->kind = Value::Kind::kText;
      v->bytes = raw.substr(0, len);
      return Status::OK();
    }
    case FieldType::kNumber:
    case FieldType::kCurrency:
      v->kind = Value::Kind::kFloat;
      v->real = GetRecordDouble(p);
      return Status::OK();
    case FieldType::kTimestamp:
      v->kind = Value::Kind::kTimestamp;
      v->real = GetRecordDouble(p);
      return Status::OK();
    case FieldType::kLogical:
      v->kind = Value::Kind::kBool;
      v->boolean = (GetU8(p) & 0x7F) != 0;
      return Status::OK();
    case FieldType::kBcd:
      DecodeBcd(field, p, v);
      return Status::OK();
    case FieldType::kBytes:
      v->kind = Value::Kind::kBytes;
      v->bytes = raw;
      return Status::OK();
    case FieldType::kMemo:
    case FieldType::kBinary:
    case FieldType::kFmtMemo:
    case FieldType::kOle:
    case FieldType::kGraphic:
      v->kind = Value::Kind::kBlob;
      v->integer = GetU32LE(p + raw.size() - 6);
      return Status::OK();
    default:
      return UnreadableType(field);
  }
}

}  // namespace paradox
