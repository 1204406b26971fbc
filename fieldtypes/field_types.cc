#include "fieldtypes/field_types.h"

namespace {

// Indexed by ordinal.
constexpr const char* kDescriptions[] = {
    "Unknown or undetermined",
    "Character or string field",
    "16-bit integer field",
    "32-bit integer field",
    "16-bit unsigned integer field",
    "Boolean field",
    "Floating-point numeric field",
    "Money field",
    "Binary-Coded Decimal field that can be converted to Currency type without a loss of precision.",
    "Date field",
    "Time field",
    "Date and time field",
    "Fixed number of bytes (binary storage)",
    "Variable number of bytes (binary storage)",
    "Auto-incrementing 32-bit integer counter field",
    "Binary Large OBject field",
    "Text memo field",
    "Bitmap field",
    "Formatted text memo field",
    "Paradox OLE field",
    "dBASE OLE field",
    "Typed binary field",
    "Output cursor from an Oracle stored procedure (TParam only)",
    "Fixed character field",
    "Wide string field",
    "Int64 large integer field",
    "Abstract Data Type field",
    "Array field",
    "REF field",
    "DataSet field",
};
static_assert(sizeof(kDescriptions) / sizeof(kDescriptions[0]) == ftDataSet + 1,
              "one description per field type");

}  // namespace

QString FieldTypeDescription(TFieldType t) {
  if (t < 0 || t > ftDataSet) return QString();
  return QString::fromLatin1(kDescriptions[t]);
}
