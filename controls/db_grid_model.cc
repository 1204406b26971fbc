#include "controls/db_grid_model.h"

#include <QBrush>

#include "controls/db_grid.h"
#include "dataaccess/data_source.h"
#include "dataaccess/table.h"

DBGridModel::DBGridModel(TDBGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

TTable* DBGridModel::Table() const {
  TTable* table = grid_->source_ ? grid_->source_->DataSet() : nullptr;
  return table && table->Active() ? table : nullptr;
}

int DBGridModel::TableRows() const {
  TTable* table = Table();
  return table ? table->RecordCount() : 0;
}

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

void DBGridModel::EndReset() {
  rows_ = TableRows();
  endResetModel();
}

void DBGridModel::RowRemoved(int row) {
  if (row < 0 || row >= rows_) return;
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  endRemoveRows();
}

void DBGridModel::RowInserted(int row) {
  if (row < 0 || row > rows_) return;
  beginInsertRows(QModelIndex(), row, row);
  ++rows_;
  endInsertRows();
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : grid_->ColumnCount();
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
  TTable* table = Table();
  if (!table || !index.isValid() || index.column() >= grid_->ColumnCount()) return QVariant();
  const TColumn* column = grid_->Columns(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      const int field = table->FieldDefs().IndexOf(column->FieldName);
      return field < 0 ? QString() : table->CellText(index.row(), field);
    }
    case Qt::BackgroundRole:
      return QBrush(ToQColor(column->Color));
    default:
      return QVariant();
  }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= grid_->ColumnCount()) return QVariant();
    const TColumn* column = grid_->Columns(section);
    if (role == Qt::DisplayRole) return column->Title.Caption;
    if (role == Qt::BackgroundRole) return QBrush(ToQColor(column->Title.Color));
    return QVariant();
  }
  // The record indicator: an arrow on the current record, a pencil while it
  // is being edited, a star for a new record.
  if (role != Qt::DisplayRole) return QVariant();
  TTable* table = Table();
  if (!table || section != table->RecNo()) return QString();
  switch (table->State()) {
    case dsEdit:
      return QStringLiteral("✎");
    case dsInsert:
      return QStringLiteral("✱");
    default:
      return QStringLiteral("▶");
  }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DBGridModel::ColumnChanged(int column) {
  const int rows = rowCount();
  if (rows > 0) emit dataChanged(index(0, column), index(rows - 1, column), {Qt::BackgroundRole});
}

void DBGridModel::TitleChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

void DBGridModel::RowChanged(int row) {
  if (row >= 0 && row < rowCount() && columnCount() > 0) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
}

void DBGridModel::IndicatorChanged(int row) {
  if (row >= 0 && row < rowCount()) emit headerDataChanged(Qt::Vertical, row, row);
}
