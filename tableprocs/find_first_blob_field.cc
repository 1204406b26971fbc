#include <cstdint>

#include "dataaccess/table.h"
#include "fieldtypes/field_types.h"
#include "mainwindow/main_form.h"
#include "tableprocs/procedures.h"

int BlobFieldIndex = 0;

bool FindFirstBlobField() {
  const TFieldDefs& defs = fMain->T->FieldDefs();
  const int n = defs.Count();
  // The scan index is one byte wide, so at most 256 fields are looked at
  // (a Paradox table has at most 255).
  for (int k = 0; k < n && k <= UINT8_MAX; ++k) {
    const uint8_t i = static_cast<uint8_t>(k);
    if (IsBlobType(defs[i].DataType)) {
      BlobFieldIndex = i;
      return true;
    }
  }
  return false;
}
