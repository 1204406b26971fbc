// "Word wrap" on the memo editor's menu: long lines wrap at the editor's
// width (the start) or scroll sideways.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class TfMain;
struct TValueTarget;

class TMemoWordWrap : public QObject {
  Q_OBJECT
 public:
  explicit TMemoWordWrap(TfMain* form);

  QAction* Action;  // checkable, as the memo editor wraps at the start

  // The value menu's "Word wrap" entry for `target`.
  void AddMenuEntries(QMenu& menu, const TValueTarget& target);

 private:
  TfMain* form_;
};
