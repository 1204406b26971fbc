// Data-aware picture view: shows the bound graphic field of the current record
// centred at its natural size. A value is taken as an 8-byte graphic header
// plus a BMP file when it is longer than 7 bytes, its count is 1, its type
// 0x0100 and its size + 8 equals its length; otherwise as a BMP file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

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

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LoadFromField();
  TDataSource* source_ = nullptr;
  QString field_;
  QImage picture_;
};
