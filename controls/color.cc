#include "controls/color.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

QColor ToQColor(TColor color) {
  if (color & 0x80000000u) {
    const QPalette palette = QApplication::palette();
    switch (color) {
      case clBtnFace:
        return palette.color(QPalette::Button);
      case clWindow:
        return palette.color(QPalette::Base);
      case clWindowText:
        return palette.color(QPalette::Text);
      default:
        return palette.color(QPalette::Window);
    }
  }
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void SetWindowColor(QWidget* widget, TColor color) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, ToQColor(color));
  widget->setPalette(p);
}
