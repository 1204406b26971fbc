// A one-line edit box with its own background colour.
#pragma once

#include <QLineEdit>
#include <QString>

#include "controls/color.h"

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent = nullptr);

  QString Text() const { return text(); }
  void SetText(const QString& text);

  TColor Color() const { return color_; }
  // Applies to the enabled and the disabled look alike.
  void SetColor(TColor color);

 private:
  TColor color_ = clWindow;
};
