/*
 * Wraps a QWidget as a form: Show turns the stored window state into the matching Qt call, and the
 * show and close events reach their handlers through RaiseEvent, which keeps exceptions out of
 * Qt's event code.
 */
#include "controls/form.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "controls/event.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  SetColor(clBtnFace);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  bounds_ = QRect(left, top, width, height);
  move(left, top);
  resize(width, height);
}

void TForm::SetColor(TColor color) {
  color_ = color;
  SetWindowColor(this, color);
}

void TForm::Show() {
  switch (WindowState) {
    case wsMaximized:
      showMaximized();
      break;
    case wsMinimized:
      showMinimized();
      break;
    default:
      show();
      break;
  }
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system (restore, unminimize).
  if (!event->spontaneous() && OnShow) RaiseEvent(OnShow);
}

void TForm::closeEvent(QCloseEvent* event) {
  bool can_close = true;
  // The handler changes can_close by reference; without a handler it stays true and the window
  // closes.
  if (OnCloseQuery) RaiseEvent([&] { OnCloseQuery(can_close); });
  if (can_close)
    event->accept();
  else
    event->ignore();
}
