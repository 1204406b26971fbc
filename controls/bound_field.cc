/*
 * Finds the field a control is bound to, giving null while the table is missing or inactive, and
 * ties a reload callback to a data source's change signals.
 */
#include "controls/bound_field.h"

#include "dataaccess/data_source.h"
#include "dataaccess/table.h"

TField* BoundField(const TDataSource* source, const QString& name) {
  if (!source || name.isEmpty()) return nullptr;
  TTable* table = source->DataSet();
  return table && table->Active() ? table->FindField(name) : nullptr;
}

void ReloadOnRecordChanges(TDataSource* source, QObject* receiver, std::function<void()> reload) {
  // With `receiver` as context, the connections end when it is destroyed.
  QObject::connect(source, &TDataSource::ActiveChanged, receiver, reload);
  QObject::connect(source, &TDataSource::RecordChanged, receiver, reload);
  QObject::connect(source, &TDataSource::RecordsChanged, receiver, reload);
}
