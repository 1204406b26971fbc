/*
 * Sorts Paradox field type codes and gives their display names and letters, through fixed lists
 * that must stay in step with the FieldType enum.
 */
#include "paradox/field_descriptor.h"

namespace paradox {

// Takes the raw byte, before it is treated as a FieldType. The codes have gaps, so a range test
// would not do: 0x06 and 0x09 pass, 0x07 and 0x08 do not.
bool IsKnownFieldType(uint8_t code) {
  switch (code) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x09:
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10:
    case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
      return true;
    default:
      return false;
  }
}

// Field::leader_size() subtracts 10 from the width of these types, so a type added here must keep
// that descriptor in its record.
bool IsBlobType(FieldType t) {
  return t == FieldType::kMemo || t == FieldType::kBinary || t == FieldType::kFmtMemo ||
         t == FieldType::kOle || t == FieldType::kGraphic;
}

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::kAlpha: return "Alpha";
    case FieldType::kDate: return "Date";
    case FieldType::kShort: return "Short";
    case FieldType::kLong: return "Long";
    case FieldType::kCurrency: return "Money";
    case FieldType::kNumber: return "Number";
    case FieldType::kLogical: return "Logical";
    case FieldType::kMemo: return "Memo";
    case FieldType::kBinary: return "Binary";
    case FieldType::kFmtMemo: return "Formatted memo";
    case FieldType::kOle: return "OLE";
    case FieldType::kGraphic: return "Graphic";
    case FieldType::kTime: return "Time";
    case FieldType::kTimestamp: return "Timestamp";
    case FieldType::kAutoInc: return "Autoincrement";
    case FieldType::kBcd: return "BCD";
    case FieldType::kBytes: return "Bytes";
  }
  // Reached by a value outside the enum, such as 0x07 cast to FieldType; without a default case,
  // compilers can warn about an unhandled enumerator.
  return "Unknown";
}

// Each type has its own letter, so some are not initials: Long is 'I' beside Logical's 'L', Bytes
// 'Y' beside Binary's 'B'.
char FieldTypeLetter(FieldType t) {
  switch (t) {
    case FieldType::kAlpha: return 'A';
    case FieldType::kDate: return 'D';
    case FieldType::kShort: return 'S';
    case FieldType::kLong: return 'I';
    case FieldType::kCurrency: return '$';
    case FieldType::kNumber: return 'N';
    case FieldType::kLogical: return 'L';
    case FieldType::kMemo: return 'M';
    case FieldType::kBinary: return 'B';
    case FieldType::kFmtMemo: return 'F';
    case FieldType::kOle: return 'O';
    case FieldType::kGraphic: return 'G';
    case FieldType::kTime: return 'T';
    case FieldType::kTimestamp: return '@';
    case FieldType::kAutoInc: return '+';
    case FieldType::kBcd: return '#';
    case FieldType::kBytes: return 'Y';
  }
  return '?';
}

}  // namespace paradox
