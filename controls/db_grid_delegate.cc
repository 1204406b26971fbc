#include "controls/db_grid_delegate.h"

#include "controls/db_grid.h"

DBGridDelegate::DBGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  TGridDrawState state = 0;
  if (option.state & QStyle::State_Selected) state |= gdSelected;
  if (option.state & QStyle::State_HasFocus) state |= gdFocused;
  grid_->DrawColumnCell(option.rect, index.column(), state);
}
