// The field a data-aware control shows: looked up by name in the table
// behind its data source.
#pragma once

#include <QString>

class TDataSource;
class TField;

// Field `name` of the table behind `source` while that table is open, or
// nullptr (no source, no name, no open table, or no such field).
TField* BoundField(const TDataSource* source, const QString& name);
