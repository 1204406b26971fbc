// Paints a grid cell the default way, then reports it (the grid raises its
// cell-drawn event from there).
#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "controls/db_grid.h"

class DBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using Drawn = std::function<void(const QRect& rect, int column, TGridDrawState state)>;
  DBGridDelegate(QObject* parent, Drawn drawn);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  Drawn drawn_;
};
