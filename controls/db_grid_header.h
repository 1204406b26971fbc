// The title row of TDBGrid. Each title is filled flat with its column's title
// colour (the style's own header drawing shades it, so a coloured title would
// not show the colour it was given), framed by the grid's lines.
#pragma once

#include <QHeaderView>

class DBGridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit DBGridHeader(QWidget* parent = nullptr);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
