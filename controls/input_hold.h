// While it lives, the user's mouse and key input to one window is dropped:
// work that processes events between its steps (to repaint, and to let a
// progress dialog's Cancel through) cannot be re-entered from that window
// before the dialog shows. Other windows, the dialog among them, get theirs.
#pragma once

#include <QObject>

class QWidget;

class TInputHold : public QObject {
  Q_OBJECT
 public:
  explicit TInputHold(QWidget* window);
  ~TInputHold() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};
