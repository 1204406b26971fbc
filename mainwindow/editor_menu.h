// The editor panel's value: which field and record it shows, in which view,
// and its context menu (right click on the memo editor, the picture view,
// the hex view or the caption panel).
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include "mainwindow/value_menu.h"

class QWidget;
class TfMain;

class TEditorMenu : public QObject {
  Q_OBJECT
 public:
  explicit TEditorMenu(TfMain* form);

  // Opens the value menu on right clicks on `control`, a view of the panel.
  void Watch(QWidget* control);
  // The field and record the editor panel shows; `place` and `widget` say
  // where the user asked.
  TValueTarget Target(TValuePlace place, QWidget* widget) const;
  // What the editor panel shows now: a picture, a hex dump or text.
  TValuePlace Place() const;
  // The field the editor panel shows, or "" when none.
  QString Field() const;
  // Right click at `pos` (in `control`'s coordinates) on the editor panel.
  void ContextMenu(QWidget* control, const QPoint& pos);

 private:
  void Show(QWidget* control, const QPoint& pos);
  TfMain* form_;
};
