// The name of the data-access field type ("ftMemo", ...) a Paradox field
// type is reported as, for tools that show it without the Qt layers.
// dataaccess/field_type.cc maps to the enum itself; a test keeps both equal.
#pragma once

#include "paradox/field_descriptor.h"

namespace paradox {

// "ftString" for Alpha, "ftBlob" for Binary, ...; "ftUnknown" for any other code.
const char* ReportedTypeName(FieldType type);

}  // namespace paradox
