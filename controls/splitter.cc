#include "controls/splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "controls/align_layout.h"

namespace {

TAlignLayout* LayoutOf(const QWidget* w) {
  return w->parentWidget() ? qobject_cast<TAlignLayout*>(w->parentWidget()->layout()) : nullptr;
}

bool Vertical(TAlign align) { return align == alLeft || align == alRight; }

}  // namespace

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  SetColor(clBtnFace);
  setCursor(Qt::SplitVCursor);
}

void TSplitter::SetBeveled(bool beveled) {
  beveled_ = beveled;
  update();
}

void TSplitter::SetColor(TColor color) {
  color_ = color;
  SetWindowColor(this, color);
}

QWidget* TSplitter::ResizedControl() const {
  TAlignLayout* layout = LayoutOf(this);
  return layout ? layout->DockedBefore(this) : nullptr;
}

void TSplitter::MoveBy(int delta) {
  TAlignLayout* layout = LayoutOf(this);
  QWidget* control = ResizedControl();
  if (!layout || !control) return;
  const TAlign align = layout->AlignOf(this);
  const bool vertical = Vertical(align);
  const int sign = (align == alBottom || align == alRight) ? -1 : 1;
  const int current = layout->SizeOf(control);
  // Room the parent leaves: everything but the resized control may not shrink.
  const QRect area = parentWidget()->contentsRect();
  const int total = vertical ? area.width() : area.height();
  int others = 0;
  for (int i = 0; i < layout->count(); ++i) {
    QWidget* w = layout->itemAt(i)->widget();
    if (!w || w == control || w->isHidden()) continue;
    const TAlign a = layout->AlignOf(w);
    if (a == alClient || Vertical(a) != vertical) continue;
    others += layout->SizeOf(w);
  }
  const int max_size = std::max(MinSize, total - others - MinSize);
  layout->SetSize(control, std::clamp(current + sign * delta, MinSize, max_size));
}

void TSplitter::paintEvent(QPaintEvent*) {
  if (!beveled_) return;
  QPainter painter(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  TAlignLayout* layout = LayoutOf(this);
  if (!layout) return;
  dragging_ = true;
  const QPoint p = event->globalPosition().toPoint();
  drag_start_ = Vertical(layout->AlignOf(this)) ? p.x() : p.y();
  QWidget* control = ResizedControl();
  size_at_start_ = control ? layout->SizeOf(control) : 0;
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  TAlignLayout* layout = LayoutOf(this);
  QWidget* control = ResizedControl();
  if (!layout || !control) return;
  const QPoint p = event->globalPosition().toPoint();
  const int pos = Vertical(layout->AlignOf(this)) ? p.x() : p.y();
  const int sign = (layout->AlignOf(this) == alBottom || layout->AlignOf(this) == alRight) ? -1 : 1;
  // Work from the size at the press, so clamping does not accumulate drift.
  const int wanted = size_at_start_ + sign * (pos - drag_start_);
  MoveBy(sign * (wanted - layout->SizeOf(control)));
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }
