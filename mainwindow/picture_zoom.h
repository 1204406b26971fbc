// The picture view's scale: "Fit to window", zoom in and out and the
// natural size, from its menu or with Ctrl++, Ctrl+- and Ctrl+0 from
// anywhere in the window while the picture shows.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class TfMain;
struct TValueTarget;

class TPictureZoom : public QObject {
  Q_OBJECT
 public:
  explicit TPictureZoom(TfMain* form);

  QAction* FitAction;  // "Fit to window", checkable

  // The value menu's scale entries for `target`.
  void AddMenuEntries(QMenu& menu, const TValueTarget& target);

 protected:
  // The zoom keys that no control took.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TfMain* form_;
};
