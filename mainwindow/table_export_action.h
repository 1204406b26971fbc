// "Export table…": the whole table into an SQLite database or a CSV file,
// from the grid's context menu.
#pragma once

#include <QObject>

class TTable;
class TValueMenu;

// Asks for a file and copies the whole of `table` into it: an SQLite
// database (a table named after the .DB) or CSV, by the file's type, with a
// progress dialog whose Cancel leaves nothing behind. Errors raise
// EDatabaseError; values that could not be read are reported after.
void ExportTable(TTable& table);

// The grid menu's "Export table…" entry for `table`, a section of `menu`.
class TTableExport : public QObject {
  Q_OBJECT
 public:
  TTableExport(TValueMenu* menu, TTable* table);

 private:
  TTable* table_;
};
