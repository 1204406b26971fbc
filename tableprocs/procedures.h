// The table procedures: the data directory, opening the chosen table,
// finding its first BLOB field and showing it in the editor panel.
#pragma once

#include <QString>

class TTable;

// The directory of an engine alias, or an empty string; never fails.
QString GetAliasPath(const QString& alias);
// (Re)opens `table` on `fileName`; true when it is open with at least one
// record. Never fails towards its caller.
bool OpenTable(TTable& table, const QString& fileName);
// Scans fMain->T's field definitions for the first type in BlobTypes.
bool FindFirstBlobField();
// Shows the grid and binds the editor panel to field BlobFieldIndex.
void ShowBlobField();

// Index of the field ShowBlobField shows; written only by FindFirstBlobField.
extern int BlobFieldIndex;
