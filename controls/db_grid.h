// Data-aware grid: one column per field of the data source's table, in table
// order, titled with the field name, plus a record indicator column. Its
// current row is the table's current record.
//
// The view holds only the rows it shows (see DBGridModel); its vertical
// scroll bar ranges over record numbers and moves that window, so nothing
// in the view grows with the table.
#pragma once

#include <QPoint>
#include <QRect>
#include <QTableView>
#include <functional>

#include "controls/color.h"
#include "controls/db_grid_column.h"

class TDataSource;
class TField;
class TTable;
class DBGridModel;

enum TDBGridOption {
  dgEditing = 1 << 0, dgTitles = 1 << 1, dgIndicator = 1 << 2, dgColumnResize = 1 << 3,
  dgColLines = 1 << 4, dgRowLines = 1 << 5, dgTabs = 1 << 6, dgRowSelect = 1 << 7,
  dgAlwaysShowSelection = 1 << 8, dgConfirmDelete = 1 << 9, dgCancelOnExit = 1 << 10,
  dgMultiSelect = 1 << 11,
};
using TDBGridOptions = unsigned;

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const;
  DBGridModel* GridModel() const { return model_; }
  TDBGridOptions Options = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                           dgTabs | dgConfirmDelete | dgCancelOnExit;

  // Columns are rebuilt whenever the table opens.
  int ColumnCount() const;
  TColumn* Columns(int index) const;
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

  // Records on screen. RecordIndex is the model cell of a shown record
  // (invalid when it is scrolled out); ScrollToRecord brings a record into
  // view, as moving to it would, without moving to it.
  QModelIndex RecordIndex(int recno, int column) const;
  void ScrollToRecord(int recno);
  int TopRecord() const;
  // The record and column under a point of the viewport (-1 outside cells).
  int RecordAt(const QPoint& pos) const;
  TColumn* ColumnAt(const QPoint& pos) const;

  // Events. Handlers may throw; the application object shows the error.
  std::function<void(TColumn*)> OnCellClick;
  std::function<void(const QRect&, int, TColumn*, TGridDrawState)> OnDrawColumnCell;
  std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyUp;
  // Asked before a delete; returns true to go on. Defaults to a message box
  // "Delete record?" with OK and Cancel.
  std::function<bool()> ConfirmDelete;
  // A context menu asked for (right click, menu key) at `global`: the
  // record and column under it, -1 and nullptr outside the cells. Without a
  // handler the view's own context-menu handling runs.
  std::function<void(const QPoint& global, int recno, TColumn*)> OnContextPopup;

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  TTable* Table() const;
  void DrawColumnCell(const QRect& rect, int column, TGridDrawState state);
  void ApplyOptions();  // Options are read whenever the columns are rebuilt
  void TableChanged();
  void SyncCurrentRow();
  // The height rows have, also before the grid is first laid out; rows
  // that fit wholly in it, and rows at least partly on screen.
  int RowsHeight() const;
  int FullRows() const;
  int WindowRows() const;
  // Shows records from `top` on (kept within the table) and puts the view's
  // current cell on the current record when it is shown.
  void ShowFrom(int top);
  void BringIntoView(int recno);
  void UpdateScrollBar();
  void SyncCurrentIndex();
  // Makes `recno` the table's current record (storing an edited one first);
  // false, after the error box, when the table stays where it was.
  bool MoveToRecord(int recno);
  int TargetRecord(CursorAction action, int recno) const;
  void MoveColumn(int step);
  void DeleteCurrentRecord();
  bool syncing_ = false;
  bool laying_out_ = false;  // the view's own scroll bar settings are replaced
  // While a mouse press is handled the rows stay where they are under the
  // mouse; the view brings a partly shown row into view afterwards.
  bool hold_window_ = false;
  // A press whose row change failed: the rest of that click is ignored.
  bool press_refused_ = false;
  int column_ = 0;  // the current column, also while no row is current
  DBGridModel* model_ = nullptr;
};
