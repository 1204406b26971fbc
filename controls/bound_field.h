// The field a data-aware control shows: looked up by name in the table
// behind its data source.
#pragma once

#include <QString>
#include <functional>

class QObject;
class TDataSource;
class TField;

// Field `name` of the table behind `source` while that table is open, or
// nullptr (no source, no name, no open table, or no such field).
TField* BoundField(const TDataSource* source, const QString& name);

// Calls `reload` (in `receiver`'s context) whenever the source's table opens
// or closes, moves to another record, or gains or loses records.
void ReloadOnRecordChanges(TDataSource* source, QObject* receiver, std::function<void()> reload);
