// The memo editor's find bar, under the editor panel: Ctrl+F from anywhere
// in the window (or "Find…" on the memo's menu) opens it while the memo
// editor shows a field.
#pragma once

#include <QObject>

class QMenu;
class TFindBar;
class TfMain;
struct TValueTarget;

class TMemoFind : public QObject {
  Q_OBJECT
 public:
  explicit TMemoFind(TfMain* form);

  TFindBar* findBar;

  // The value menu's "Find…" entry for `target`.
  void AddMenuEntries(QMenu& menu, const TValueTarget& target);

 protected:
  // Ctrl+F that no control took.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool MemoShowsField() const;
  TfMain* form_;
};
