// The window base: caption, window state, restored bounds, colour, font,
// show and close-query events.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "controls/color.h"

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  // The state the window takes when shown with Show().
  TWindowState WindowState = wsNormal;
  // Position and size of the restored (normal) window.
  void SetBounds(int left, int top, int width, int height);
  QRect Bounds() const { return bounds_; }

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  // Whether controls that take their hint setting from the form show tooltips.
  bool ShowHint = false;

  void Show();

  // Raised each time the window is shown (not when it is merely restored).
  std::function<void()> OnShow;
  // Raised when the window is asked to close; clear CanClose to keep it open.
  std::function<void(bool& CanClose)> OnCloseQuery;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QRect bounds_;
  TColor color_ = clBtnFace;
};
