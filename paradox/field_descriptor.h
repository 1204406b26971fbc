// A field of a table as the .DB header describes it.
#pragma once

#include <cstdint>
#include <string>

namespace paradox {

// Paradox field type codes, as stored in the header's field array.
enum class FieldType : uint8_t {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kCurrency = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kMemo = 0x0C,
  kBinary = 0x0D,
  kFmtMemo = 0x0E,
  kOle = 0x0F,
  kGraphic = 0x10,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoInc = 0x16,
  kBcd = 0x17,
  kBytes = 0x18,
};

// True for the codes above; anything else in a header is not supported.
bool IsKnownFieldType(uint8_t code);
// True for the kinds whose value lives in a leader plus the .MB (M B F O G).
bool IsBlobType(FieldType t);
// "Alpha", "Memo", ... and the one-letter code Paradox shows ('A', 'M', ...).
const char* FieldTypeName(FieldType t);
char FieldTypeLetter(FieldType t);

struct Field {
  std::string name;      // UTF-8, decoded with the table's code page
  std::string raw_name;  // the bytes of the header, unchanged
  FieldType type = FieldType::kAlpha;
  uint8_t size = 0;      // the header's size byte (BCD: the scale, stored width 17)
  uint32_t offset = 0;   // byte offset inside the record
  uint32_t width = 0;    // bytes inside the record (BCD: 17, others: size)

  bool is_blob() const { return IsBlobType(type); }
  // BLOB fields: bytes of the value kept in the record before the 10-byte descriptor.
  uint32_t leader_size() const { return is_blob() ? width - 10 : 0; }
};

}  // namespace paradox
