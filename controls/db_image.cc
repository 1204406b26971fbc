/*
 * Shows a picture field and lets the user zoom, scroll, copy, paste and cut it. LoadFromField
 * decodes the value into picture_, and UpdateView then works out the scroll bars and tooltip;
 * loading, zooming and resizing all end there. Painting takes its place and size from PictureRect,
 * which relies on the bars UpdateView has set. Edits go to the field, not to picture_: the view
 * follows when the data source reports the change.
 */
#include "controls/db_image.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "controls/bound_field.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"
#include "paradox/graphic_header.h"
#include "controls/picture_clipboard.h"
#include "picture/bitmap.h"

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 1.0 / 32;
constexpr double kMaxZoom = 32;

}  // namespace

TDBImage::TDBImage(QWidget* parent)
    : QWidget(parent), h_bar_(new QScrollBar(Qt::Horizontal, this)),
      v_bar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent draws the picture alone, so Qt has to fill the area around it.
  setAutoFillBackground(true);
  h_bar_->hide();
  v_bar_->hide();
  connect(h_bar_, &QScrollBar::valueChanged, this, [this] { update(); });
  connect(v_bar_, &QScrollBar::valueChanged, this, [this] { update(); });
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
  std::string_view bmp = paradox::WithoutGraphicHeader(std::string_view(value.constData(), value.size()),
                                                      paradox::kGraphicTypeBitmap);
  // The view returned above points into value; QByteArray copies the bytes, so the result outlives
  // it.
  return QByteArray(bmp.data(), static_cast<qsizetype>(bmp.size()));
}

void TDBImage::LoadFromField() {
  picture_ = QImage();
  // paintEvent reuses scaled_ whenever its size fits, so a new picture of the same size would be
  // painted as the old one if this were kept.
  scaled_ = QImage();
  value_bytes_ = 0;
  if (TField* field = Field()) {
    RaiseEvent([&] {
      const QByteArray value = field->AsBytes();
      value_bytes_ = value.size();
      picture_ = PictureOfGraphicValue(value);
    });
  }
  h_bar_->setValue(0);
  v_bar_->setValue(0);
  UpdateView();
}

void TDBImage::SetFitToWindow(bool fit) {
  fit_ = fit;
  if (!fit) zoom_ = 1.0;
  UpdateView();
}

void TDBImage::SetZoom(double zoom) {
  fit_ = false;
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  UpdateView();
}

// Scale() is read before SetZoom leaves fitted mode, so zooming starts from what is on screen: a
// picture fitted at 0.4 goes to 0.5.
void TDBImage::ZoomIn() { SetZoom(Scale() * kZoomStep); }
void TDBImage::ZoomOut() { SetZoom(Scale() / kZoomStep); }
void TDBImage::ZoomNatural() { SetZoom(1.0); }

double TDBImage::Scale() const {
  if (!fit_) return zoom_;
  if (picture_.isNull() || width() <= 0 || height() <= 0) return 1.0;
  // The tighter direction decides: an 800 x 400 picture in a 400 x 300 view gets min(0.5, 0.75) =
  // 0.5 and shows as 400 x 200. Small pictures are enlarged the same way.
  return std::min(double(width()) / picture_.width(), double(height()) / picture_.height());
}

// The 1e-9 keeps a product that falls just short of a whole number from losing a pixel. Neither
// side drops below 1: at 1/32 a 1000 x 10 picture becomes 31 x 1.
QSize TDBImage::ScaledSize() const {
  if (picture_.isNull()) return QSize();
  const double scale = Scale();
  // Rounded down, so a fitted picture never overflows the view by a pixel.
  return QSize(std::max(1, int(std::floor(picture_.width() * scale + 1e-9))),
               std::max(1, int(std::floor(picture_.height() * scale + 1e-9))));
}

QRect TDBImage::PictureRect() const {
  const QSize size = ScaledSize();
  if (size.isEmpty()) return QRect();
  // isHidden() tells what UpdateView chose even while the window itself is not shown yet;
  // isVisible() would be false then.
  const int view_w = width() - (v_bar_->isHidden() ? 0 : v_bar_->width());
  const int view_h = height() - (h_bar_->isHidden() ? 0 : h_bar_->height());
  // Centred while it fits; scrolled from its left and top edges when not.
  const int x = size.width() <= view_w ? (view_w - size.width()) / 2 : -h_bar_->value();
  const int y = size.height() <= view_h ? (view_h - size.height()) / 2 : -v_bar_->value();
  return QRect(QPoint(x, y), size);
}

void TDBImage::UpdateView() {
  const QSize size = ScaledSize();
  const int bar_w = v_bar_->sizeHint().width(), bar_h = h_bar_->sizeHint().height();
  // Example with 16-pixel bars in a 400 x 300 widget: a 395 x 500 picture needs the vertical bar,
  // which leaves 384 pixels of width, so it needs the horizontal one too. Without a picture the
  // size is -1 x -1 and both bars stay hidden.
  bool need_h = size.width() > width(), need_v = size.height() > height();
  // A bar takes room from the other direction.
  need_h = need_h || (need_v && size.width() > width() - bar_w);
  need_v = need_v || (need_h && size.height() > height() - bar_h);
  const int view_w = width() - (need_v ? bar_w : 0), view_h = height() - (need_h ? bar_h : 0);
  h_bar_->setVisible(need_h);
  v_bar_->setVisible(need_v);
  if (need_h) {
    h_bar_->setGeometry(0, height() - bar_h, view_w, bar_h);
    // The range ends where the picture's last column meets the view's edge: 1000 pixels in a
    // 384-pixel view scroll from 0 to 616.
    h_bar_->setRange(0, size.width() - view_w);
    h_bar_->setPageStep(view_w);
    h_bar_->setSingleStep(20);
  }
  if (need_v) {
    v_bar_->setGeometry(width() - bar_w, 0, bar_w, view_h);
    v_bar_->setRange(0, size.height() - view_h);
    v_bar_->setPageStep(view_h);
    v_bar_->setSingleStep(20);
  }
  if (picture_.isNull()) {
    setToolTip(QString());
  } else {
    const QLocale locale(QLocale::English);
    QString tip = QString("%1 \u00D7 %2 pixels, %3 bytes")
                      .arg(picture_.width())
                      .arg(picture_.height())
                      .arg(locale.toString(qlonglong(value_bytes_)));
    const double scale = Scale();
    if (std::abs(scale - 1.0) > 1e-9) tip += QString(", shown at %1%").arg(qRound(scale * 100));
    setToolTip(tip);
  }
  update();
}

void TDBImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateView();
}

void TDBImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  const QRect target = PictureRect();
  if (target.size() == picture_.size()) {
    painter.drawImage(target.topLeft(), picture_);
  } else if (target.width() < picture_.width()) {
    // Smaller than natural: scaled smoothly, once per size.
    if (scaled_.size() != target.size()) {
      scaled_ = picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    painter.drawImage(target.topLeft(), scaled_);
  } else {
    // Larger: the pixels grow, drawn for the visible part only.
    painter.drawImage(target, picture_);
  }
}

void TDBImage::wheelEvent(QWheelEvent* event) {
  // A notch is 120; finer wheels send parts of one, which add up.
  constexpr int kNotch = 120;
  const int delta = event->angleDelta().y();
  if (event->modifiers() & Qt::ControlModifier) {
    // Turns of 50, 50 and 50 add up to 150: one zoom step, with 30 kept for later.
    wheel_zoom_ += delta;
    for (; wheel_zoom_ >= kNotch; wheel_zoom_ -= kNotch) ZoomIn();
    for (; wheel_zoom_ <= -kNotch; wheel_zoom_ += kNotch) ZoomOut();
    event->accept();
    return;
  }
  // Without a vertical bar the plain wheel scrolls sideways. If the chosen bar is hidden too, the
  // base class gets the event, so a parent can scroll.
  QScrollBar* bar = (event->modifiers() & Qt::ShiftModifier) || v_bar_->isHidden() ? h_bar_ : v_bar_;
  if (bar->isHidden()) {
    QWidget::wheelEvent(event);
    return;
  }
  // Three steps a notch, in whole pixels; the rest waits for the next event.
  wheel_scroll_ += delta * bar->singleStep() * 3;
  // With a single step of 20, a full notch gives 120 * 20 * 3 / 120 = 60 pixels. Division
  // truncates towards zero, so the remainder keeps its sign and slow turns work both ways.
  const int pixels = wheel_scroll_ / kNotch;
  wheel_scroll_ -= pixels * kNotch;
  bar->setValue(bar->value() - pixels);
  event->accept();
}

void TDBImage::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // A press dragged out of the view and released there is no click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    RaiseEvent([this] { OnClick(); });
  }
}

void TDBImage::CopyToClipboard() { CopyPictureToClipboard(picture_); }

// The clipboard is read before Edit(), so one without a picture leaves the record out of edit
// mode. Errors from Edit() or the field pass to the caller; keyPressEvent wraps the call in
// RaiseEvent.
void TDBImage::PasteFromClipboard() {
  TField* field = Field();
  if (!field) return;
  const QImage image = PictureFromClipboard();
  if (image.isNull()) return;
  source_->Edit();
  field->SetAsBytes(TBitmap::FromImage(image).GraphicValue());
}

void TDBImage::CutToClipboard() {
  TField* field = Field();
  if (!field) return;
  // Copied before the field is cleared, since the reload that follows a change empties picture_.
  CopyToClipboard();
  source_->Edit();
  field->Clear();
}

void TDBImage::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Other modifiers are masked out, among them the keypad flag, so the keypad's plus, minus and 0
  // match as well.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  // Shift is allowed here because many layouts need it to type a plus; the equals key serves those
  // who leave it out.
  if ((mods & Qt::ControlModifier) && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    ZoomIn();
  } else if (mods == Qt::ControlModifier && key == Qt::Key_Minus) {
    ZoomOut();
  } else if (mods == Qt::ControlModifier && key == Qt::Key_0) {
    ZoomNatural();
  } else if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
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
