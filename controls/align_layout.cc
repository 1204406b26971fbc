/*
 * Places the child widgets of a form by docking them to the edges of a shrinking rectangle.
 * SetAlign and addItem append to items_, whose order is the stacking order within an edge;
 * setGeometry walks that list once per docking kind and cuts each visible control's strip from the
 * space still free. Changes mark the layout invalid for a later pass, except that SetSize also
 * lays out at once.
 */
#include "controls/align_layout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TAlignLayout::~TAlignLayout() {
  // Deletes the layout items only; the widgets belong to their parent.
  for (auto& it : items_) delete it.item;
}

TAlignLayout* TAlignLayout::Of(QWidget* parent) {
  if (auto* existing = qobject_cast<TAlignLayout*>(parent->layout())) return existing;
  return new TAlignLayout(parent);
}

void TAlignLayout::SetAlign(QWidget* control, TAlign align, int size) {
  // A control already listed keeps its place in items_, so docking it again changes its edge or
  // size but not its rank in the stack.
  for (auto& it : items_) {
    if (it.item->widget() == control) {
      it.align = align;
      it.size = size;
      invalidate();
      return;
    }
  }
  addChildWidget(control);
  items_.push_back({new QWidgetItem(control), align, size});
  invalidate();
}

const TAlignLayout::Item* TAlignLayout::Find(const QWidget* control) const {
  for (const auto& it : items_)
    if (it.item->widget() == control) return &it;
  return nullptr;
}

TAlign TAlignLayout::AlignOf(const QWidget* control) const {
  const Item* it = Find(control);
  return it ? it->align : alNone;
}

int TAlignLayout::SizeOf(const QWidget* control) const {
  const Item* it = Find(control);
  return it ? it->size : 0;
}

void TAlignLayout::SetSize(QWidget* control, int size) {
  for (auto& it : items_) {
    if (it.item->widget() == control && it.size != size) {
      it.size = size;
      invalidate();
      // Moves the neighbours before returning instead of waiting for the next layout pass. An
      // unchanged size or an unlisted control does not get here.
      if (parentWidget()) setGeometry(parentWidget()->rect());
    }
  }
}

QWidget* TAlignLayout::DockedBefore(const QWidget* control) const {
  const Item* self = Find(control);
  if (!self) return nullptr;
  QWidget* found = nullptr;
  for (const auto& it : items_) {
    // Only earlier items count: with A and C docked at the top and a hidden B between them, C
    // yields A, and A yields null.
    if (&it == self) break;
    if (it.align == self->align && !it.item->isEmpty()) found = it.item->widget();
  }
  return found;
}

void TAlignLayout::addItem(QLayoutItem* item) { items_.push_back({item, alNone, 0}); }

QLayoutItem* TAlignLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[index].item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[index].item;
  items_.erase(items_.begin() + index);
  return item;
}

void TAlignLayout::setGeometry(const QRect& rect) {
  // The base call stores the rectangle that contentsRect() derives from, so it has to come first.
  QLayout::setGeometry(rect);
  QRect free = contentsRect();
  // Docking order of the form designer: top, bottom, left, right, client.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (auto& it : items_) {
      if (it.align != pass || it.item->isEmpty()) continue;
      QRect r;
      switch (pass) {
        case alTop:
          r = QRect(free.left(), free.top(), free.width(), std::min(it.size, free.height()));
          // QRect::bottom() is top + height - 1, hence the + 1. With rows 0 to 799 free, a control
          // of size 30 takes 0 to 29 and leaves 30 to 799; with only 20 rows left it is cut to 20.
          free.setTop(r.bottom() + 1);
          break;
        case alBottom:
          r = QRect(free.left(), free.bottom() - std::min(it.size, free.height()) + 1, free.width(),
                    std::min(it.size, free.height()));
          free.setBottom(r.top() - 1);
          break;
        case alLeft:
          r = QRect(free.left(), free.top(), std::min(it.size, free.width()), free.height());
          free.setLeft(r.right() + 1);
          break;
        case alRight:
          r = QRect(free.right() - std::min(it.size, free.width()) + 1, free.top(),
                    std::min(it.size, free.width()), free.height());
          free.setRight(r.left() - 1);
          break;
        default:
          // The free rectangle is not reduced here, so two visible client controls would get the
          // same area.
          r = free;
          break;
      }
      // setGeometry of a widget item honours size hints; docked controls do not.
      it.item->widget()->setGeometry(r);
    }
  }
}

// Docked controls never force their parent to grow: a form can be made as
// small as the user likes, as on the desktop this layout stands in for.
QSize TAlignLayout::minimumSize() const { return QSize(0, 0); }

QSize TAlignLayout::sizeHint() const {
  int w = 0;
  int h = 0;
  for (const auto& it : items_) {
    if (it.item->isEmpty()) continue;
    if (it.align == alTop || it.align == alBottom) h += it.size;
    if (it.align == alLeft || it.align == alRight) w += it.size;
  }
  const QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}
