// "Export value…", "Import file…" and "Clear value": moving one field value
// to and from files. Each works on the target's field in its record.
#pragma once

#include <QObject>
#include <QString>

class TValueMenu;
struct TValueTarget;

// The three actions, a section of the value menu for values that are
// bytes of their own (BLOBs and bytes fields).
class TValueFileActions : public QObject {
  Q_OBJECT
 public:
  explicit TValueFileActions(TValueMenu* menu);
};

// Asks for a file name (a save chooser suggesting FIELD-RECNO.EXT in the
// table's folder) and writes the value there.
void ExportValue(const TValueTarget& target);
// Asks for a file and stores its content as the value, posting the record.
void ImportFile(const TValueTarget& target);
// Stores the content of `path` as the value and posts the record; nothing
// changes when the file cannot be read or cannot be this field's value.
void ImportFileFrom(const TValueTarget& target, const QString& path);
// Asks "Clear the value of field NAME?" and empties the value on OK.
void ClearValue(const TValueTarget& target);
