// Field types as the engine reports them for a table's field definitions.
// The ordinals are part of the contract: code compares and dispatches on them.
#pragma once

#include "paradox/field_descriptor.h"

enum TFieldType {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
  ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
  ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
  ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet
};

// The TFieldType a Paradox field type is reported as.
TFieldType FieldTypeOf(paradox::FieldType type);
