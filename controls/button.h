// A push button with a click event.
#pragma once

#include <QPushButton>
#include <QString>
#include <functional>

class TButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TButton(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  std::function<void()> OnClick;
};
