// Paints a grid cell the default way, then raises the grid's cell-drawn event.
#pragma once

#include <QStyledItemDelegate>

class TDBGrid;

class DBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit DBGridDelegate(TDBGrid* grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  TDBGrid* grid_;
};
