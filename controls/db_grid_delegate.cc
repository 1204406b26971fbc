#include "controls/db_grid_delegate.h"

#include <utility>

DBGridDelegate::DBGridDelegate(QObject* parent, Drawn drawn)
    : QStyledItemDelegate(parent), drawn_(std::move(drawn)) {}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  TGridDrawState state = 0;
  if (option.state & QStyle::State_Selected) state |= gdSelected;
  if (option.state & QStyle::State_HasFocus) state |= gdFocused;
  if (drawn_) drawn_(option.rect, index.column(), state);
}
