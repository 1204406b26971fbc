// A splitter bar docked between two controls; dragging it resizes the
// nearest visible control docked to the same edge before it.
#pragma once

#include <QWidget>

#include "controls/color.h"

class TSplitter : public QWidget {
  Q_OBJECT
 public:
  explicit TSplitter(QWidget* parent = nullptr);

  bool Beveled() const { return beveled_; }
  void SetBeveled(bool beveled);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // The smallest size a drag leaves the resized control and the client control.
  int MinSize = 30;

  // The control a drag resizes (nullptr when none is visible).
  QWidget* ResizedControl() const;
  // Moves the bar by `delta` pixels, as a drag does.
  void MoveBy(int delta);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool beveled_ = false;
  TColor color_ = clBtnFace;
  bool dragging_ = false;
  int drag_start_ = 0;
  int size_at_start_ = 0;
};
