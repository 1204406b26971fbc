#include "controls/db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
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
  setItemDelegate(new DBGridDelegate(this));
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
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    connect(source_, &TDataSource::ActiveChanged, this, [this] { RebuildColumns(); });
    connect(source_, &TDataSource::RecordChanged, this, [this] { SyncCurrentRow(); });
    // Rows move one by one, so the current column stays where it was.
    connect(source_, &TDataSource::RecordRemoved, this, [this](int recno) {
      syncing_ = true;
      model_->RowRemoved(recno);
      syncing_ = false;
    });
    connect(source_, &TDataSource::RecordInserted, this, [this](int recno) {
      syncing_ = true;
      model_->RowInserted(recno);
      syncing_ = false;
    });
    connect(source_, &TDataSource::RecordsChanged, this, [this] {
      TTable* table = source_->DataSet();
      if (table && model_->rowCount() != table->RecordCount()) {
        model_->BeginReset();
        model_->EndReset();
      }
      SyncCurrentRow();
    });
    connect(source_, &TDataSource::DataChanged, this, [this] {
      TTable* table = source_->DataSet();
      if (table && table->Active()) model_->RowChanged(table->RecNo());
    });
    connect(source_, &TDataSource::StateChanged, this, [this] {
      TTable* table = source_->DataSet();
      if (table && table->Active()) model_->IndicatorChanged(table->RecNo());
    });
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      RebuildColumns();
    });
  }
  RebuildColumns();
}

void TDBGrid::ApplyOptions() {
  horizontalHeader()->setVisible(Options & dgTitles);
  verticalHeader()->setVisible(Options & dgIndicator);
  setShowGrid(Options & (dgColLines | dgRowLines));
  horizontalHeader()->setSectionResizeMode((Options & dgColumnResize) ? QHeaderView::Interactive
                                                                      : QHeaderView::Fixed);
}

void TDBGrid::RebuildColumns() {
  ApplyOptions();
  model_->BeginReset();
  columns_.clear();
  TTable* table = source_ ? source_->DataSet() : nullptr;
  if (table && table->Active()) {
    const TFieldDefs& defs = table->FieldDefs();
    for (int i = 0; i < defs.Count(); ++i) {
      auto column = std::make_unique<TColumn>();
      column->FieldName = defs[i].Name;
      column->Title.Caption = defs[i].Name;
      column->Index = i;
      columns_.push_back(std::move(column));
    }
  }
  model_->EndReset();
  indicator_row_ = -1;
  column_ = 0;
  SyncCurrentRow();
}

void TDBGrid::SyncCurrentRow() {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  if (!table || !table->Active()) return;
  const int row = table->RecNo();
  model_->IndicatorChanged(indicator_row_);
  indicator_row_ = row;
  model_->IndicatorChanged(row);
  const int column = SelectedIndex();
  if (row < 0 || columns_.empty() || currentIndex() == model_->index(row, column)) return;
  syncing_ = true;
  setCurrentIndex(model_->index(row, column));
  syncing_ = false;
}

bool TDBGrid::MoveToRow(int row) {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  if (!table || !table->Active()) return false;
  if (row == table->RecNo()) return true;
  RaiseEvent([&] { table->MoveTo(row); });
  return table->RecNo() == row;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) column_ = current.column();
  if (syncing_ || !current.isValid() || !source_ || !source_->DataSet()) return;
  TTable* table = source_->DataSet();
  // Key and mouse moves ask the table first (moveCursor, mousePressEvent);
  // this catches any other road. A move that failed stays where it was.
  if (!MoveToRow(current.row())) {
    syncing_ = true;
    setCurrentIndex(model_->index(table->RecNo(), current.column()));
    syncing_ = false;
  }
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex target = QTableView::moveCursor(action, modifiers);
  // The record is left before the grid moves: when it cannot be stored, the
  // grid stays on it, with the editor and the edit mark.
  if (target.isValid() && !MoveToRow(target.row())) return currentIndex();
  return target;
}

void TDBGrid::SetColumnColor(TColumn* column, TColor color) {
  if (!column || column->Color == color) return;
  column->Color = color;
  model_->ColumnChanged(column->Index);
}

void TDBGrid::SetTitleColor(TColumn* column, TColor color) {
  if (!column || column->Title.Color == color) return;
  column->Title.Color = color;
  model_->TitleChanged(column->Index);
}

TField* TDBGrid::SelectedField() const {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  const int index = SelectedIndex();
  if (!table || !table->Active() || index < 0 || index >= ColumnCount()) return nullptr;
  return table->FindField(columns_[index]->FieldName);
}

int TDBGrid::SelectedIndex() const {
  if (currentIndex().isValid()) return currentIndex().column();
  return column_ < ColumnCount() ? column_ : 0;
}

void TDBGrid::SetSelectedField(const TField* field) {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  if (!field || !table || !table->Active()) return;
  for (int i = 0; i < ColumnCount(); ++i) {
    if (columns_[i]->FieldName.compare(field->FieldName(), Qt::CaseInsensitive) != 0) continue;
    column_ = i;
    if (table->RecNo() >= 0) setCurrentIndex(model_->index(table->RecNo(), i));
    return;
  }
}

void TDBGrid::DrawColumnCell(const QRect& rect, int column, TGridDrawState state) {
  if (!OnDrawColumnCell || column < 0 || column >= ColumnCount()) return;
  TColumn* col = columns_[column].get();
  RaiseEvent([&] { OnDrawColumnCell(rect, column, col, state); });
}

void TDBGrid::MoveColumn(int step) {
  const int columns = ColumnCount();
  const int rows = model_->rowCount();
  if (columns == 0 || rows == 0) return;
  QModelIndex at = currentIndex();
  int row = at.isValid() ? at.row() : 0;
  int column = SelectedIndex() + step;
  if (column >= columns) {
    if (row + 1 >= rows) return;
    column = 0;
    ++row;
  } else if (column < 0) {
    if (row == 0) return;
    column = columns - 1;
    --row;
  }
  if (!MoveToRow(row)) return;
  setCurrentIndex(model_->index(row, column));
}

void TDBGrid::DeleteCurrentRecord() {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  if (!table || !table->Active() || table->RecordCount() == 0) return;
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
      if (source_ && source_->DataSet()) source_->DataSet()->Cancel();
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
  if (event->button() == Qt::LeftButton && index.isValid() && !MoveToRow(index.row())) {
    press_refused_ = true;
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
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
  TColumn* column = columns_[index.column()].get();
  RaiseEvent([&] { OnCellClick(column); });
}

bool TDBGrid::focusNextPrevChild(bool next) {
  // With dgTabs, Tab moves between columns instead of leaving the grid.
  if (Options & dgTabs) return false;
  return QTableView::focusNextPrevChild(next);
}
