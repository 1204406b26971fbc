#include "paradox/reported_type_name.h"

namespace paradox {

const char* ReportedTypeName(FieldType type) {
  switch (type) {
    case FieldType::kAlpha: return "ftString";
    case FieldType::kDate: return "ftDate";
    case FieldType::kShort: return "ftSmallint";
    case FieldType::kLong: return "ftInteger";
    case FieldType::kCurrency: return "ftCurrency";
    case FieldType::kNumber: return "ftFloat";
    case FieldType::kLogical: return "ftBoolean";
    case FieldType::kMemo: return "ftMemo";
    case FieldType::kBinary: return "ftBlob";
    case FieldType::kFmtMemo: return "ftFmtMemo";
    case FieldType::kOle: return "ftParadoxOle";
    case FieldType::kGraphic: return "ftGraphic";
    case FieldType::kTime: return "ftTime";
    case FieldType::kTimestamp: return "ftDateTime";
    case FieldType::kAutoInc: return "ftAutoInc";
    case FieldType::kBcd: return "ftBCD";
    case FieldType::kBytes: return "ftBytes";
  }
  return "ftUnknown";
}

}  // namespace paradox
