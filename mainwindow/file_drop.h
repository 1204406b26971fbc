// Files dropped on the window. On the editor panel, while it shows a field,
// the file becomes that field's value (as "Import file…"); anywhere else a
// table file (*.db) opens as if it had been confirmed in the table chooser.
#pragma once

#include <QObject>
#include <QString>

class QDropEvent;
class TfMain;

class TFileDrop : public QObject {
  Q_OBJECT
 public:
  // Watches the window and the memo editor (which takes text drops itself).
  explicit TFileDrop(TfMain* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Use { None, Import, OpenTable };
  // What dropping `event`'s data at its position would do.
  Use UseOf(QObject* watched, const QDropEvent& event, QString* path) const;
  TfMain* form_;
};
