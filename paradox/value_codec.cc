#include "paradox/value_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "paradox/coding.h"

namespace paradox {

using value_codec_internal::IntKind;
using value_codec_internal::IntWidth;
using value_codec_internal::IsIntType;

namespace {

constexpr int kBcdDigits = 32;

Status EncodeBcd(const Field& field, const std::string& text, char* out) {
  const int scale = field.size > kBcdDigits ? kBcdDigits : field.size;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::string int_part, frac_part;
  bool dot = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      (dot ? frac_part : int_part).push_back(c);
    } else {
      return Status::InvalidArgument("'" + text + "' is not a decimal number");
    }
  }
  if (int_part.empty() && frac_part.empty()) {
    return Status::InvalidArgument("'" + text + "' is not a decimal number");
  }
  while (frac_part.size() > static_cast<size_t>(scale) && frac_part.back() == '0') frac_part.pop_back();
  if (frac_part.size() > static_cast<size_t>(scale)) {
    return Status::InvalidArgument("'" + text + "' has more than " + std::to_string(scale) +
                                   " decimal places");
  }
  size_t lead = 0;
  while (lead + 1 < int_part.size() && int_part[lead] == '0') ++lead;
  int_part.erase(0, lead);
  if (int_part.size() > static_cast<size_t>(kBcdDigits - scale) &&
      !(int_part == "0" && kBcdDigits == scale)) {
    return Status::InvalidArgument("'" + text + "' has too many digits for field " + field.name);
  }
  frac_part.resize(scale, '0');
  std::string digits(kBcdDigits, '0');
  const std::string all = (kBcdDigits == scale ? std::string() : int_part) + frac_part;
  digits.replace(kBcdDigits - all.size(), all.size(), all);
  out[0] = static_cast<char>((negative ? 0x00 : 0x80) | 0x40 | scale);
  for (int k = 0; k < kBcdDigits / 2; ++k) {
    uint8_t hi = digits[2 * k] - '0', lo = digits[2 * k + 1] - '0';
    if (negative) {
      hi = 15 - hi;
      lo = 15 - lo;
    }
    out[1 + k] = static_cast<char>((hi << 4) | lo);
  }
  return Status::OK();
}

Status WrongKind(const Field& field) {
  return Status::InvalidArgument(std::string("Value does not fit a ") +
                                 FieldTypeName(field.type) + " field (" + field.name + ")");
}

}  // namespace

namespace value_codec_internal {

void DecodeBcd(const Field& field, const char* p, ValueView* v) {
  const uint8_t head = GetU8(p);
  if ((head & 0x40) == 0) return;  // not a value: NULL
  const bool negative = (head & 0x80) == 0;
  const int scale = field.size > kBcdDigits ? kBcdDigits : field.size;
  char digits[kBcdDigits];
  bool stop = false;
  for (int i = 0; i < kBcdDigits; ++i) {
    uint8_t byte = GetU8(p + 1 + i / 2);
    uint8_t nib = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    if (negative) nib = 15 - nib;
    // Values converted from doubles carry garbage nibbles past the
    // significant digits; everything from the first one on counts as 0.
    if (nib > 9) stop = true;
    digits[i] = stop ? '0' : static_cast<char>('0' + nib);
  }
  char* w = v->bcd_text;
  if (negative) *w++ = '-';
  const int int_digits = kBcdDigits - scale;
  int first = 0;
  while (first < int_digits - 1 && digits[first] == '0') ++first;
  if (int_digits == 0) {
    *w++ = '0';
  } else {
    w = std::copy(digits + first, digits + int_digits, w);
  }
  if (scale > 0) {
    *w++ = '.';
    w = std::copy(digits + int_digits, digits + kBcdDigits, w);
  }
  v->kind = Value::Kind::kBcd;
  v->bytes = std::string_view(v->bcd_text, static_cast<size_t>(w - v->bcd_text));
}

Status WrongWidth(const Field& field, size_t got) {
  return Status::InvalidArgument("Field " + field.name + " needs " + std::to_string(field.width) +
                                 " bytes, got " + std::to_string(got));
}

Status UnreadableType(const Field& field) {
  return Status::NotSupported("Field " + field.name + " has a type the engine cannot read");
}

}  // namespace value_codec_internal

size_t AlphaLength(std::string_view raw) {
  const void* nul = std::memchr(raw.data(), '\0', raw.size());
  return nul == nullptr ? raw.size() : static_cast<size_t>(static_cast<const char*>(nul) - raw.data());
}

Status DecodeField(const Field& field, std::string_view raw, Value* v) {
  ValueView view;
  Status s = DecodeField(field, raw, &view);
  v->kind = view.kind;
  v->integer = view.integer;
  v->real = view.real;
  v->boolean = view.boolean;
  // Assigned into the bytes' buffer: a scan decodes into one Value.
  v->bytes.assign(view.bytes);
  return s;
}

Status EncodeField(const Field& field, const Value& v, std::string* raw) {
  std::string out(field.width, '\0');
  char* p = out.data();
  if (v.kind == Value::Kind::kNull) {
    *raw = std::move(out);
    return Status::OK();
  }
  if (field.is_blob()) {
    return Status::InvalidArgument("BLOB field " + field.name +
                                   " is written with its bytes, not encoded as a value");
  }
  if (IsIntType(field.type)) {
    if (v.kind != IntKind(field.type) && v.kind != Value::Kind::kInteger) return WrongKind(field);
    const int n = IntWidth(field.type);
    const int64_t max = (int64_t{1} << (8 * n - 1)) - 1;
    // The most negative value would encode as all zeros, i.e. NULL.
    if (v.integer > max || v.integer < -max) {
      return Status::InvalidArgument(std::to_string(v.integer) + " is out of range for " +
                                     FieldTypeName(field.type) + " field " + field.name);
    }
    PutRecordInt(p, n, v.integer);
    *raw = std::move(out);
    return Status::OK();
  }
  switch (field.type) {
    case FieldType::kAlpha:
      if (v.kind != Value::Kind::kText) return WrongKind(field);
      if (v.bytes.size() > field.width) {
        return Status::InvalidArgument("Text of " + std::to_string(v.bytes.size()) +
                                       " bytes is too long for field " + field.name + " (" +
                                       std::to_string(field.width) + ")");
      }
      if (v.bytes.find('\0') != std::string::npos) {
        return Status::InvalidArgument("Text for field " + field.name + " contains a NUL byte");
      }
      std::memcpy(p, v.bytes.data(), v.bytes.size());
      break;
    case FieldType::kNumber:
    case FieldType::kCurrency:
    case FieldType::kTimestamp: {
      double d;
      if (v.kind == Value::Kind::kFloat || v.kind == Value::Kind::kTimestamp) {
        d = v.real;
      } else if (v.kind == Value::Kind::kInteger && field.type != FieldType::kTimestamp) {
        d = static_cast<double>(v.integer);
      } else {
        return WrongKind(field);
      }
      if (!std::isfinite(d)) {
        return Status::InvalidArgument("Field " + field.name + " cannot hold NaN or infinity");
      }
      PutRecordDouble(p, d);
      break;
    }
    case FieldType::kLogical:
      if (v.kind != Value::Kind::kBool) return WrongKind(field);
      p[0] = static_cast<char>(v.boolean ? 0x81 : 0x80);
      break;
    case FieldType::kBcd: {
      if (v.kind != Value::Kind::kBcd) return WrongKind(field);
      Status s = EncodeBcd(field, v.bytes, p);
      if (!s.ok()) return s;
      break;
    }
    case FieldType::kBytes:
      if (v.kind != Value::Kind::kBytes) return WrongKind(field);
      if (v.bytes.size() > field.width) {
        return Status::InvalidArgument(std::to_string(v.bytes.size()) +
                                       " bytes are too many for field " + field.name + " (" +
                                       std::to_string(field.width) + ")");
      }
      std::memcpy(p, v.bytes.data(), v.bytes.size());
      break;
    default:
      return WrongKind(field);
  }
  *raw = std::move(out);
  return Status::OK();
}

}  // namespace paradox
