#include "controls/db_grid.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

#include "controls/application.h"
#include "controls/db_grid_delegate.h"
#include "controls/db_grid_header.h"
#include "controls/db_grid_model.h"
#include "controls/event.h"
#include "dataaccess/data_source.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new DBGridHeader(this));
  model_ = new DBGridModel(this);
  setModel(model_);
  setItemDelegate(new DBGridDelegate(
      this, [this](const QRect& rect, int column, TGridDrawState state) { DrawColumnCell(rect, column, state); }));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setTabKeyNavigation(false);  // Tab is handled here, column by column
  setWordWrap(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setMinimumWidth(16);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  verticalHeader()->setSectionsClickable(false);
  verticalHeader()->setHighlightSections(false);
  connect(model_, &DBGridModel::TableChanged, this, [this] { TableChanged(); });
  connect(model_, &DBGridModel::CurrentRecordChanged, this, [this] { SyncCurrentRow(); });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source) {
  if (model_->DataSource() == source) return;
  model_->SetDataSource(source);
}

TDataSource* TDBGrid::DataSource() const { return model_->DataSource(); }

TTable* TDBGrid::Table() const { return model_->Table(); }

int TDBGrid::ColumnCount() const { return model_->ColumnCount(); }

TColumn* TDBGrid::Columns(int index) const { return model_->Columns(index); }

void TDBGrid::ApplyOptions() {
  horizontalHeader()->setVisible(Options & dgTitles);
  verticalHeader()->setVisible(Options & dgIndicator);
  setShowGrid(Options & (dgColLines | dgRowLines));
  horizontalHeader()->setSectionResizeMode((Options & dgColumnResize) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
}

void TDBGrid::TableChanged() {
  ApplyOptions();
  column_ = 0;
  ShowFrom(0);
  SyncCurrentRow();
}

// --- The window of rows ---

int TDBGrid::RowsHeight() const {
  if (isVisible()) return viewport()->height();
  // Not laid out yet: what the viewport will get.
  int height = contentsRect().height();
  if (!horizontalHeader()->isHidden()) {
    height -= std::clamp(horizontalHeader()->sizeHint().height(), horizontalHeader()->minimumHeight(),
                         horizontalHeader()->maximumHeight());
  }
  return height;
}

int TDBGrid::FullRows() const {
  return std::max(1, RowsHeight() / std::max(1, verticalHeader()->defaultSectionSize()));
}

int TDBGrid::WindowRows() const {
  const int row = std::max(1, verticalHeader()->defaultSectionSize());
  return std::max(1, (RowsHeight() + row - 1) / row);
}

void TDBGrid::ShowFrom(int top) {
  top = std::clamp(top, 0, std::max(0, model_->RecordCount() - FullRows()));
  model_->SetWindow(top, WindowRows());
  UpdateScrollBar();
  SyncCurrentIndex();
}

void TDBGrid::BringIntoView(int recno) {
  int top = model_->Top();
  if (recno >= 0 && recno < top) top = recno;
  else if (recno >= top + FullRows()) top = recno - FullRows() + 1;
  ShowFrom(top);
}

void TDBGrid::UpdateScrollBar() {
  laying_out_ = true;
  QScrollBar* bar = verticalScrollBar();
  const int full = FullRows();
  bar->setRange(0, std::max(0, model_->RecordCount() - full));
  bar->setPageStep(full);
  bar->setSingleStep(1);
  bar->setValue(model_->Top());
  // The rows never scroll by pixels: row 0 is always at the top.
  verticalHeader()->setOffset(0);
  laying_out_ = false;
}

void TDBGrid::updateGeometries() {
  // The view sets its scroll bar for the rows it holds; it is put back to
  // range over the records.
  laying_out_ = true;
  QTableView::updateGeometries();
  laying_out_ = false;
  ShowFrom(model_->Top());
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
  if (dy != 0 && !laying_out_) ShowFrom(verticalScrollBar()->value());
  QTableView::scrollContentsBy(dx, 0);
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint) {
  if (!index.isValid() || model_->Reshaping() || laying_out_) return;
  const int recno = model_->RecordOf(index.row());
  if (!hold_window_) BringIntoView(recno);
  const QModelIndex at = RecordIndex(recno, index.column());
  if (!at.isValid()) return;
  // The view scrolls the columns; its vertical scrolling is undone.
  laying_out_ = true;
  QTableView::scrollTo(at, EnsureVisible);
  laying_out_ = false;
  UpdateScrollBar();
}

QModelIndex TDBGrid::RecordIndex(int recno, int column) const {
  const int row = model_->RowOf(recno);
  return row < 0 ? QModelIndex() : model_->index(row, column);
}

void TDBGrid::ScrollToRecord(int recno) { BringIntoView(recno); }

int TDBGrid::TopRecord() const { return model_->Top(); }

int TDBGrid::RecordAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  return index.isValid() ? model_->RecordOf(index.row()) : -1;
}

TColumn* TDBGrid::ColumnAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  return index.isValid() && index.column() < ColumnCount() ? Columns(index.column()) : nullptr;
}

// --- The current cell ---

void TDBGrid::SyncCurrentRow() {
  TTable* table = Table();
  if (!table) return;
  if (!hold_window_ && table->RecNo() >= 0) {
    BringIntoView(table->RecNo());  // also puts the current cell there
  } else {
    SyncCurrentIndex();
  }
}

void TDBGrid::SyncCurrentIndex() {
  TTable* table = Table();
  if (!table || ColumnCount() == 0) return;
  const QModelIndex want = RecordIndex(table->RecNo(), SelectedIndex());
  if (currentIndex() == want) return;
  syncing_ = true;
  setCurrentIndex(want);
  syncing_ = false;
}

bool TDBGrid::MoveToRecord(int recno) {
  TTable* table = Table();
  if (!table || recno < 0) return false;
  if (recno == table->RecNo()) return true;
  RaiseEvent([&] { table->MoveTo(recno); });
  return table->RecNo() == recno;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) column_ = current.column();
  if (syncing_ || model_->Reshaping() || !current.isValid() || !Table()) return;
  // Key and mouse moves ask the table first (moveCursor, mousePressEvent);
  // this catches any other road. A move that failed stays where it was.
  if (!MoveToRecord(model_->RecordOf(current.row()))) {
    syncing_ = true;
    setCurrentIndex(RecordIndex(Table()->RecNo(), current.column()));
    syncing_ = false;
  }
}

// The record a key takes the grid to, as a table view with one row per
// record would find it.
int TDBGrid::TargetRecord(CursorAction action, int recno) const {
  const int last = model_->RecordCount() - 1;
  const int row = std::max(1, verticalHeader()->defaultSectionSize());
  switch (action) {
    case MoveUp:
      return std::max(recno - 1, 0);
    case MoveDown:
      return std::min(recno + 1, last);
    case MovePageUp: {
      // The row under the bottom of the current cell, a screen higher.
      const int bottom = recno * row + row - (showGrid() ? 1 : 0) - 1;
      const int y = bottom - RowsHeight();
      return y < 0 ? 0 : y / row;
    }
    case MovePageDown: {
      const long long y = static_cast<long long>(recno) * row + RowsHeight();
      return y / row > last ? last : static_cast<int>(y / row);
    }
    default:
      return recno;
  }
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  TTable* table = Table();
  const int columns = ColumnCount();
  if (!table || columns == 0 || model_->RecordCount() == 0) return QModelIndex();
  const int recno = std::max(table->RecNo(), 0);
  int column = SelectedIndex();
  int target = TargetRecord(action, recno);
  if (isRightToLeft() && (action == MoveLeft || action == MoveRight)) {
    action = action == MoveLeft ? MoveRight : MoveLeft;
  }
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (action) {
    case MoveLeft:
      column = std::max(column - 1, 0);
      break;
    case MoveRight:
      column = std::min(column + 1, columns - 1);
      break;
    case MoveHome:
      // Ctrl+Home: the first record, same column; Home: the first column.
      if (ctrl) target = 0;
      else column = 0;
      break;
    case MoveEnd:
      if (ctrl) target = model_->RecordCount() - 1;
      else column = columns - 1;
      break;
    default:
      break;
  }
  // The record is left before the grid moves: when it cannot be stored, the
  // grid stays on it, with the editor and the edit mark.
  if (!MoveToRecord(target)) return currentIndex();
  BringIntoView(target);
  return RecordIndex(target, column);
}

void TDBGrid::SetColumnColor(TColumn* column, TColor color) { model_->SetColumnColor(column, color); }

void TDBGrid::SetTitleColor(TColumn* column, TColor color) { model_->SetTitleColor(column, color); }

TField* TDBGrid::SelectedField() const {
  TTable* table = Table();
  const int index = SelectedIndex();
  if (!table || index < 0 || index >= ColumnCount()) return nullptr;
  return table->FindField(Columns(index)->FieldName);
}

int TDBGrid::SelectedIndex() const {
  if (currentIndex().isValid()) return currentIndex().column();
  return column_ < ColumnCount() ? column_ : 0;
}

void TDBGrid::SetSelectedField(const TField* field) {
  TTable* table = Table();
  if (!field || !table) return;
  for (int i = 0; i < ColumnCount(); ++i) {
    if (Columns(i)->FieldName.compare(field->FieldName(), Qt::CaseInsensitive) != 0) continue;
    column_ = i;
    if (table->RecNo() >= 0) {
      BringIntoView(table->RecNo());
      setCurrentIndex(RecordIndex(table->RecNo(), i));
    }
    return;
  }
}

void TDBGrid::DrawColumnCell(const QRect& rect, int column, TGridDrawState state) {
  if (!OnDrawColumnCell || column < 0 || column >= ColumnCount()) return;
  TColumn* col = Columns(column);
  RaiseEvent([&] { OnDrawColumnCell(rect, column, col, state); });
}

void TDBGrid::MoveColumn(int step) {
  TTable* table = Table();
  const int columns = ColumnCount();
  const int records = model_->RecordCount();
  if (!table || columns == 0 || records == 0) return;
  int recno = std::max(table->RecNo(), 0);
  int column = SelectedIndex() + step;
  if (column >= columns) {
    if (recno + 1 >= records) return;
    column = 0;
    ++recno;
  } else if (column < 0) {
    if (recno == 0) return;
    column = columns - 1;
    --recno;
  }
  if (!MoveToRecord(recno)) return;
  BringIntoView(recno);
  setCurrentIndex(RecordIndex(recno, column));
}

void TDBGrid::DeleteCurrentRecord() {
  TTable* table = Table();
  if (!table || table->RecordCount() == 0) return;
  if (Options & dgConfirmDelete) {
    const bool ok = ConfirmDelete ? ConfirmDelete()
                                  : (Application && Application->Confirm(QStringLiteral("Delete record?")));
    if (!ok) return;
  }
  table->Delete();
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if ((Options & dgTabs) && (key == Qt::Key_Tab || key == Qt::Key_Backtab) && !ctrl) {
    const bool back = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    MoveColumn(back ? -1 : 1);
    event->accept();
    return;
  }
  if (key == Qt::Key_Insert && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
    event->accept();  // no inserting from the grid
    return;
  }
  if (key == Qt::Key_Delete && ctrl) {
    event->accept();
    RaiseEvent([this] { DeleteCurrentRecord(); });
    return;
  }
  if (key == Qt::Key_Escape) {
    event->accept();
    RaiseEvent([this] {
      if (TTable* table = Table()) table->Cancel();
    });
    return;
  }
  QTableView::keyPressEvent(event);
}

void TDBGrid::keyReleaseEvent(QKeyEvent* event) {
  QTableView::keyReleaseEvent(event);
  if (event->isAutoRepeat() || !OnKeyUp) return;
  const int key = event->key();
  const Qt::KeyboardModifiers shift = event->modifiers();
  RaiseEvent([&] { OnKeyUp(key, shift); });
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
  press_refused_ = false;
  // The click goes to another record only when the one being left is
  // stored; otherwise nothing of the click happens: no focus change, no
  // selection, no cell click, and the editor keeps what was typed.
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool moves = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
  hold_window_ = true;
  if (moves && index.isValid() && !MoveToRecord(model_->RecordOf(index.row()))) {
    hold_window_ = false;
    press_refused_ = true;
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
  hold_window_ = false;
  // The context menu opens before the button is released, so a right click
  // applies the cell's rule on the press. When the rule refuses (the field
  // being left cannot take its text), the grid went back and no menu opens.
  if (event->button() == Qt::RightButton && index.isValid() && index.column() < ColumnCount() &&
      OnCellClick) {
    TColumn* column = Columns(index.column());
    RaiseEvent([&] { OnCellClick(column); });
    press_refused_ = SelectedIndex() != index.column();
  }
}

void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
  if (press_refused_) {
    event->accept();
    return;
  }
  QTableView::mouseMoveEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (std::exchange(press_refused_, false)) {
    event->accept();
    return;
  }
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !OnCellClick) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || index.column() >= ColumnCount()) return;
  TColumn* column = Columns(index.column());
  RaiseEvent([&] { OnCellClick(column); });
}

void TDBGrid::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse && press_refused_) {
    event->accept();
    return;
  }
  if (!OnContextPopup) {
    QTableView::contextMenuEvent(event);
    return;
  }
  event->accept();
  const int recno = RecordAt(event->pos());
  TColumn* column = ColumnAt(event->pos());
  const QPoint global = event->globalPos();
  RaiseEvent([&] { OnContextPopup(global, recno, column); });
}

bool TDBGrid::focusNextPrevChild(bool next) {
  // With dgTabs, Tab moves between columns instead of leaving the grid.
  if (Options & dgTabs) return false;
  return QTableView::focusNextPrevChild(next);
}
