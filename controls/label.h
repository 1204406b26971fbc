// A static text label.
#pragma once

#include <QLabel>
#include <QString>

class TLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  // The label sizes itself to its caption, as an auto-sized label does.
  void SetCaption(const QString& caption);
};
