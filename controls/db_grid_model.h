// The table model behind TDBGrid: one row per record, one column per grid
// column. Cells are asked for as they are painted (TTable::CellText), so
// only visible records are ever read.
#pragma once

#include <QAbstractTableModel>

class TDBGrid;
class TTable;

class DBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DBGridModel(TDBGrid* grid);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The row count is kept here and changed only between the begin and end
  // notifications, as views expect.
  void BeginReset() { beginResetModel(); }
  void EndReset();
  void RowRemoved(int row);
  void RowInserted(int row);
  void ColumnChanged(int column);
  void TitleChanged(int column);
  void RowChanged(int row);
  void IndicatorChanged(int row);

 private:
  TTable* Table() const;
  int TableRows() const;
  TDBGrid* grid_;
  int rows_ = 0;
};
