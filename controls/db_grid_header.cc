#include "controls/db_grid_header.h"

#include <QBrush>
#include <QPainter>

DBGridHeader::DBGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void DBGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!rect.isValid() || !model()) return;
  const QVariant background = model()->headerData(logicalIndex, orientation(), Qt::BackgroundRole);
  const QBrush brush = background.canConvert<QBrush>() ? background.value<QBrush>()
                                                       : palette().brush(QPalette::Button);
  painter->save();
  painter->fillRect(rect, brush);
  // Right and bottom edges, like the grid lines between cells.
  painter->setPen(palette().color(QPalette::Mid));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  const QString caption = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  const QRect text_rect = rect.adjusted(3, 0, -3, 0);
  painter->setPen(palette().color(QPalette::ButtonText));
  painter->setFont(font());
  painter->drawText(text_rect, static_cast<int>(defaultAlignment()),
                    fontMetrics().elidedText(caption, Qt::ElideRight, text_rect.width()));
  painter->restore();
}
