// Data-aware picture view: shows the bound graphic field of the current record
// centred at its natural size, or fitted to the view (aspect ratio kept), or
// zoomed; scroll bars appear when the picture is larger than the view. The
// choice stays while the records change. A value is taken as an 8-byte graphic header
// plus a BMP file when it is longer than 7 bytes, its count is 1, its type
// 0x0100 and its size + 8 equals its length; otherwise as a BMP file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollBar;
class TDataSource;
class TField;

class TDBImage : public QWidget {
  Q_OBJECT
 public:
  explicit TDBImage(QWidget* parent = nullptr);

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  void SetDataField(const QString& name);
  QString DataField() const { return field_; }

  // The picture being shown (null image when none).
  const QImage& Picture() const { return picture_; }
  // The BMP part of a graphic field value, per the rule above.
  static QByteArray BmpBytes(const QByteArray& value);

  // The bound field of the open table, or nullptr.
  TField* Field() const;

  // The clipboard keys: Ctrl+C (Ctrl+Ins) copies the picture; Ctrl+V
  // (Shift+Ins) puts a bitmap from the clipboard into the field, stored as a
  // 24-bit BMP with the graphic header; Ctrl+X (Shift+Del) copies and clears.
  // The change is stored when the record is posted.
  void CopyToClipboard();
  void PasteFromClipboard();
  void CutToClipboard();

  // Scale: fitted to the view, or a zoom factor (1 = natural size). Ctrl+
  // wheel, Ctrl++ and Ctrl+- zoom, Ctrl+0 goes back to natural size.
  void SetFitToWindow(bool fit);
  bool FitToWindow() const { return fit_; }
  void ZoomIn();
  void ZoomOut();
  void ZoomNatural();
  // The scale the picture is drawn at now, and where (widget coordinates;
  // larger than the view when it scrolls).
  double Scale() const;
  QRect PictureRect() const;
  QScrollBar* HorizontalScrollBar() const { return h_bar_; }
  QScrollBar* VerticalScrollBar() const { return v_bar_; }

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LoadFromField();
  void SetZoom(double zoom);
  // Places the scroll bars for the current scale and size, and the tooltip.
  void UpdateView();
  QSize ScaledSize() const;
  TDataSource* source_ = nullptr;
  QString field_;
  QImage picture_;
  qsizetype value_bytes_ = 0;
  bool fit_ = false;
  double zoom_ = 1.0;
  int wheel_zoom_ = 0;    // wheel turn short of a zoom step, in 1/120 notches
  int wheel_scroll_ = 0;  // scrolling short of a pixel, in 1/120 pixels
  QImage scaled_;  // picture_ at a scale below 1, made once per scale
  QScrollBar* h_bar_;
  QScrollBar* v_bar_;
};
