#include "controls/db_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/bmp_encoder.h"
#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "dataaccess/graphic_value.h"
#include "dataaccess/table.h"

TDBImage::TDBImage(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
}

void TDBImage::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    auto reload = [this] { LoadFromField(); };
    ReloadOnRecordChanges(source_, this, reload);
    connect(source_, &TDataSource::DataChanged, this, reload);
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      LoadFromField();
    });
  }
  LoadFromField();
}

void TDBImage::SetDataField(const QString& name) {
  field_ = name;
  LoadFromField();
}

TField* TDBImage::Field() const {
  return BoundField(source_, field_);
}

QByteArray TDBImage::BmpBytes(const QByteArray& value) {
  std::string_view bmp = GraphicBmpPart(std::string_view(value.constData(), value.size()));
  return QByteArray(bmp.data(), static_cast<qsizetype>(bmp.size()));
}

void TDBImage::LoadFromField() {
  picture_ = QImage();
  if (TField* field = Field()) {
    RaiseEvent([&] {
      const QByteArray bmp = BmpBytes(field->AsBytes());
      if (!bmp.isEmpty()) picture_ = QImage::fromData(bmp, "BMP");
    });
  }
  update();
}

void TDBImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  // Natural size, centred; a picture larger than the view is clipped evenly.
  QPainter painter(this);
  const QPoint at((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
  painter.drawImage(at, picture_);
}

void TDBImage::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    RaiseEvent([this] { OnClick(); });
  }
}

void TDBImage::CopyToClipboard() {
  if (!picture_.isNull()) QGuiApplication::clipboard()->setImage(picture_);
}

void TDBImage::PasteFromClipboard() {
  TField* field = Field();
  if (!field) return;
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return;
  source_->Edit();
  const QByteArray bmp = EncodeBmp24(image);
  const std::string value = WithGraphicHeader(std::string_view(bmp.constData(), bmp.size()));
  field->SetAsBytes(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
}

void TDBImage::CutToClipboard() {
  TField* field = Field();
  if (!field) return;
  CopyToClipboard();
  source_->Edit();
  field->Clear();
}

void TDBImage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
    RaiseEvent([this] { CopyToClipboard(); });
  } else if (event->matches(QKeySequence::Paste) ||
             (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    RaiseEvent([this] { PasteFromClipboard(); });
  } else if (event->matches(QKeySequence::Cut) ||
             (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
    RaiseEvent([this] { CutToClipboard(); });
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}
