#include "controls/edit.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::SetText(const QString& text) {
  setText(text);
  // Long paths show their start, as a native edit box does after SetText.
  setCursorPosition(0);
}

void TEdit::SetColor(TColor color) {
  color_ = color;
  QPalette p = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    p.setColor(group, QPalette::Base, ToQColor(color));
  // A disabled edit box that only displays a path must stay readable.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  setPalette(p);
}
