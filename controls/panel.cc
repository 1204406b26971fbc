/*
 * Paints a panel with an optional bevel and caption, and lays out docked children inside the
 * bevel. The setters store a value and then refresh what depends on it: the layout margins for the
 * bevel, the tooltip for the hint settings, a repaint for the looks. Whether the hint shows may be
 * decided by the enclosing panels or the form.
 */
#include "controls/panel.h"

#include <QLayout>
#include <QPainter>

#include "controls/align_layout.h"
#include "controls/form.h"

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  SetColor(clBtnFace);
  // Comes before UpdateMargins, which puts the border on the panel's layout and skips that step
  // when there is none.
  TAlignLayout::Of(this);
  UpdateMargins();
}

void TPanel::SetCaption(const QString& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  update();
}

void TPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  update();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
  bevel_outer_ = bevel;
  UpdateMargins();
  update();
}

void TPanel::SetColor(TColor color) {
  color_ = color;
  SetWindowColor(this, color);
}

void TPanel::SetHint(const QString& hint) {
  hint_ = hint;
  UpdateToolTip();
}

void TPanel::SetShowHint(bool show) {
  show_hint_ = show;
  // An explicit setting ends the link to the parent, otherwise EffectiveShowHint would ignore it.
  parent_show_hint_ = false;
  UpdateToolTip();
}

void TPanel::SetParentShowHint(bool parent) {
  parent_show_hint_ = parent;
  UpdateToolTip();
}

bool TPanel::EffectiveShowHint() const {
  if (!parent_show_hint_) return show_hint_;
  // A parent panel answers by the same rule, so the question climbs through directly nested panels
  // until one has its own setting or the form is reached.
  if (auto* panel = qobject_cast<const TPanel*>(parentWidget())) return panel->EffectiveShowHint();
  if (auto* form = qobject_cast<const TForm*>(window())) return form->ShowHint;
  return show_hint_;
}

// An empty tooltip shows nothing, while hint_ keeps the text for when hints are turned on again.
void TPanel::UpdateToolTip() { setToolTip(EffectiveShowHint() ? hint_ : QString()); }

void TPanel::UpdateMargins() {
  // Docked children sit inside the bevel.
  const int border = bevel_outer_ == bvNone ? 0 : 1;
  if (layout()) layout()->setContentsMargins(border, border, border, border);
  setContentsMargins(0, 0, 0, 0);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  if (bevel_outer_ == bvRaised || bevel_outer_ == bvLowered) {
    // Light edges at the top left make the panel look raised; swapping the two colours makes it
    // look sunken.
    const QColor top_left = bevel_outer_ == bvRaised ? light : dark;
    const QColor bottom_right = bevel_outer_ == bvRaised ? dark : light;
    painter.setPen(top_left);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottom_right);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
  if (caption_.isEmpty()) return;
  Qt::Alignment align = Qt::AlignVCenter;
  align |= alignment_ == taLeftJustify    ? Qt::AlignLeft
           : alignment_ == taRightJustify ? Qt::AlignRight
                                          : Qt::AlignHCenter;
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect().adjusted(2, 1, -2, -1), align, caption_);
}
