// The table model behind TDBGrid. It owns the grid's columns and follows its
// data source. Its rows are a window onto the table: row r shows record
// Top() + r, and the window holds only as many rows as the grid shows, so
// a table of ten million records costs the view no more than one of ten.
// Cells are asked for as they are painted (TTable::CellText), so only shown
// records are ever read.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <vector>

#include "controls/db_grid_column.h"

class TDataSource;
class TTable;

class DBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DBGridModel(QObject* parent = nullptr);
  ~DBGridModel() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  TTable* Table() const;  // the open table, nullptr when closed

  // One column per field of the open table, rebuilt whenever it opens.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TColumn* Columns(int index) const { return columns_.at(index).get(); }
  // A colour change repaints the column (or its title) only when the colour
  // really changes.
  void SetColumnColor(TColumn* column, TColor color);
  void SetTitleColor(TColumn* column, TColor color);

  // The window: records Top() .. Top() + rowCount() - 1.
  int RecordCount() const { return records_; }
  int Top() const { return top_; }
  int RecordOf(int row) const { return row < 0 || row >= rows_ ? -1 : top_ + row; }
  int RowOf(int recno) const { return recno < top_ || recno >= top_ + rows_ ? -1 : recno - top_; }
  // Shows up to `rows` records from `top` on. Moving the window changes what
  // the rows show (dataChanged); rows are removed or inserted only when the
  // window's size changes, or when records leave or join the table.
  void SetWindow(int top, int rows);
  // True while rows come and go: the view's current cell moves then
  // without anyone asking for it.
  bool Reshaping() const { return reshaping_ > 0; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The table opened or closed (columns rebuilt, window back at the top).
  void TableChanged();
  // The table's current record moved, or records came or went.
  void CurrentRecordChanged();

 private:
  void Rebuild();
  void RecordRemoved(int recno);
  void RecordInserted(int recno);
  void RecordsChanged();
  void RemoveRows(int first, int last);
  void InsertRows(int first, int count);
  void RowChanged(int recno);
  void IndicatorChanged(int recno);

  TDataSource* source_ = nullptr;
  std::vector<std::unique_ptr<TColumn>> columns_;
  int records_ = 0;   // the table's record count, as last reported
  int top_ = 0;       // record shown in row 0
  int rows_ = 0;      // rows in the window
  int capacity_ = 0;  // rows the view asked for
  int indicator_ = -1;  // record that shows the indicator
  int reshaping_ = 0;
};
