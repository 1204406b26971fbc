#include "controls/bound_field.h"

#include "dataaccess/data_source.h"
#include "dataaccess/table.h"

TField* BoundField(const TDataSource* source, const QString& name) {
  if (!source || name.isEmpty()) return nullptr;
  TTable* table = source->DataSet();
  return table && table->Active() ? table->FindField(name) : nullptr;
}
