// Data-aware grid: one column per field of the data source's table, in table
// order, titled with the field name, plus a record indicator column. Its
// current row is the table's current record. Rows are fetched lazily.
#pragma once

#include <QRect>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "controls/color.h"

class TDataSource;
class TField;
class DBGridModel;
class DBGridDelegate;

enum TDBGridOption {
  dgEditing = 1 << 0, dgTitles = 1 << 1, dgIndicator = 1 << 2, dgColumnResize = 1 << 3,
  dgColLines = 1 << 4, dgRowLines = 1 << 5, dgTabs = 1 << 6, dgRowSelect = 1 << 7,
  dgAlwaysShowSelection = 1 << 8, dgConfirmDelete = 1 << 9, dgCancelOnExit = 1 << 10,
  dgMultiSelect = 1 << 11,
};
using TDBGridOptions = unsigned;

struct TColumnTitle {
  QString Caption;
  TColor Color = clBtnFace;
};

class TColumn {
 public:
  QString FieldName;
  TColumnTitle Title;
  TColor Color = clWindow;
  int Index = 0;
};

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  TDBGridOptions Options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                           dgTabs | dgConfirmDelete | dgCancelOnExit;

  // Columns are rebuilt whenever the table opens.
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TColumn* Columns(int index) const { return columns_.at(index).get(); }
  // Setting a column's colours goes through these, so the grid repaints
  // only when a colour really changes.
  void SetColumnColor(TColumn* column, TColor color);
  void SetTitleColor(TColumn* column, TColor color);

  // The field of the current column (nullptr when closed). The current
  // column is kept across deletes and new records, also while the table has
  // no record at all.
  TField* SelectedField() const;
  int SelectedIndex() const;  // current column, from 0
  // Makes the column of `field` current, in the current row.
  void SetSelectedField(const TField* field);

  // Events. Handlers may throw; the application object shows the error.
  std::function<void(TColumn*)> OnCellClick;
  std::function<void(const QRect&, int, TColumn*, TGridDrawState)> OnDrawColumnCell;
  std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyUp;
  // Asked before a delete; returns true to go on. Defaults to a message box
  // "Delete record?" with OK and Cancel.
  std::function<bool()> ConfirmDelete;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  friend class DBGridModel;
  friend class DBGridDelegate;
  void DrawColumnCell(const QRect& rect, int column, TGridDrawState state);
  void ApplyOptions();  // Options are read whenever the columns are rebuilt
  void RebuildColumns();
  void SyncCurrentRow();
  // Makes `row` the table's current record (storing an edited one first);
  // false, after the error box, when the table stays where it was.
  bool MoveToRow(int row);
  void MoveColumn(int step);
  void DeleteCurrentRecord();
  bool syncing_ = false;
  // A press whose row change failed: the rest of that click is ignored.
  bool press_refused_ = false;
  int indicator_row_ = -1;
  int column_ = 0;  // the current column, also while no row is current
  TDataSource* source_ = nullptr;
  DBGridModel* model_ = nullptr;
  std::vector<std::unique_ptr<TColumn>> columns_;
};
