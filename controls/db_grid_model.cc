#include "controls/db_grid_model.h"

#include <QBrush>
#include <algorithm>

#include "dataaccess/data_source.h"
#include "dataaccess/table.h"

namespace {

// Counts a reshape in progress, also when a listener throws.
class ReshapeScope {
 public:
  explicit ReshapeScope(int* depth) : depth_(depth) { ++*depth_; }
  ~ReshapeScope() { --*depth_; }
  ReshapeScope(const ReshapeScope&) = delete;
  ReshapeScope& operator=(const ReshapeScope&) = delete;

 private:
  int* depth_;
};

}  // namespace

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DBGridModel::~DBGridModel() = default;

TTable* DBGridModel::Table() const {
  TTable* table = source_ ? source_->DataSet() : nullptr;
  return table && table->Active() ? table : nullptr;
}

void DBGridModel::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) disconnect(source_, nullptr, this, nullptr);
  source_ = source;
  if (source_) {
    connect(source_, &TDataSource::ActiveChanged, this, [this] { Rebuild(); });
    connect(source_, &TDataSource::RecordChanged, this, [this] {
      TTable* table = Table();
      IndicatorChanged(indicator_);
      indicator_ = table ? table->RecNo() : -1;
      IndicatorChanged(indicator_);
      emit CurrentRecordChanged();
    });
    connect(source_, &TDataSource::RecordRemoved, this, [this](int recno) { RecordRemoved(recno); });
    connect(source_, &TDataSource::RecordInserted, this, [this](int recno) { RecordInserted(recno); });
    connect(source_, &TDataSource::RecordsChanged, this, [this] { RecordsChanged(); });
    connect(source_, &TDataSource::DataChanged, this, [this] {
      if (TTable* table = Table()) RowChanged(table->RecNo());
    });
    connect(source_, &TDataSource::StateChanged, this, [this] {
      if (TTable* table = Table()) IndicatorChanged(table->RecNo());
    });
    connect(source_, &QObject::destroyed, this, [this] {
      source_ = nullptr;
      Rebuild();
    });
  }
  Rebuild();
}

void DBGridModel::Rebuild() {
  ReshapeScope scope(&reshaping_);
  beginResetModel();
  columns_.clear();
  TTable* table = Table();
  if (table) {
    const TFieldDefs& defs = table->FieldDefs();
    for (int i = 0; i < defs.Count(); ++i) {
      auto column = std::make_unique<TColumn>();
      column->FieldName = defs[i].Name;
      column->Title.Caption = defs[i].Name;
      column->Index = i;
      columns_.push_back(std::move(column));
    }
  }
  records_ = table ? table->RecordCount() : 0;
  top_ = 0;
  rows_ = std::min(capacity_, records_);
  indicator_ = table ? table->RecNo() : -1;
  endResetModel();
  emit TableChanged();
}

void DBGridModel::SetWindow(int top, int rows) {
  capacity_ = std::max(rows, 0);
  top = std::clamp(top, 0, std::max(records_ - 1, 0));
  if (top != top_) {
    top_ = top;
    if (rows_ > 0) {
      emit dataChanged(index(0, 0), index(rows_ - 1, std::max(ColumnCount() - 1, 0)));
      emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
  }
  const int wanted = std::clamp(records_ - top_, 0, capacity_);
  if (wanted < rows_) RemoveRows(wanted, rows_ - 1);
  if (wanted > rows_) InsertRows(rows_, wanted - rows_);
}

void DBGridModel::RemoveRows(int first, int last) {
  ReshapeScope scope(&reshaping_);
  beginRemoveRows(QModelIndex(), first, last);
  rows_ -= last - first + 1;
  endRemoveRows();
}

void DBGridModel::InsertRows(int first, int count) {
  ReshapeScope scope(&reshaping_);
  beginInsertRows(QModelIndex(), first, first + count - 1);
  rows_ += count;
  endInsertRows();
}

// `recno` is where the record was; the records after it move up one.
void DBGridModel::RecordRemoved(int recno) {
  if (recno < 0 || recno >= records_) return;
  if (indicator_ > recno) --indicator_;
  if (recno < top_) {
    --top_;  // the shown records stay in their rows
    --records_;
    return;
  }
  const int row = recno - top_;
  if (row < rows_) {
    ReshapeScope scope(&reshaping_);
    beginRemoveRows(QModelIndex(), row, row);
    --rows_;
    --records_;
    endRemoveRows();
  } else {
    --records_;
  }
  // A record below the window moves up into it.
  if (rows_ < capacity_ && top_ + rows_ < records_) InsertRows(rows_, 1);
}

// `recno` is where the new record is; the records from it on move down one.
void DBGridModel::RecordInserted(int recno) {
  if (recno < 0 || recno > records_) return;
  if (indicator_ >= recno) ++indicator_;
  if (recno < top_) {
    ++top_;
    ++records_;
    return;
  }
  const int row = recno - top_;
  if (row <= rows_ && row < capacity_) {
    ReshapeScope scope(&reshaping_);
    beginInsertRows(QModelIndex(), row, row);
    ++rows_;
    ++records_;
    endInsertRows();
    if (rows_ > capacity_) RemoveRows(rows_ - 1, rows_ - 1);
  } else {
    ++records_;
  }
}

void DBGridModel::RecordsChanged() {
  TTable* table = Table();
  const int count = table ? table->RecordCount() : 0;
  if (count != records_) {
    // Records came or went without being named: every row may show another
    // record now.
    records_ = count;
    const int top = std::clamp(top_, 0, std::max(records_ - 1, 0));
    top_ = -1;
    SetWindow(top, capacity_);
  }
  emit CurrentRecordChanged();
}

int DBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount();
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
  TTable* table = Table();
  if (!table || !index.isValid() || index.column() >= ColumnCount()) return QVariant();
  const TColumn* column = columns_[index.column()].get();
  switch (role) {
    case Qt::DisplayRole: {
      const int recno = RecordOf(index.row());
      const int field = table->FieldDefs().IndexOf(column->FieldName);
      return field < 0 || recno < 0 ? QString() : table->CellText(recno, field);
    }
    case Qt::BackgroundRole:
      return QBrush(ToQColor(column->Color));
    default:
      return QVariant();
  }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= ColumnCount()) return QVariant();
    const TColumn* column = columns_[section].get();
    if (role == Qt::DisplayRole) return column->Title.Caption;
    if (role == Qt::BackgroundRole) return QBrush(ToQColor(column->Title.Color));
    return QVariant();
  }
  // The record indicator: an arrow on the current record, a pencil while it
  // is being edited, new or not.
  if (role != Qt::DisplayRole) return QVariant();
  TTable* table = Table();
  if (!table || RecordOf(section) < 0 || RecordOf(section) != table->RecNo()) return QString();
  switch (table->State()) {
    case dsEdit:
    case dsInsert:
      return QStringLiteral("✎");
    default:
      return QStringLiteral("▶");
  }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DBGridModel::SetColumnColor(TColumn* column, TColor color) {
  if (!column || column->Color == color) return;
  column->Color = color;
  if (rows_ > 0) {
    emit dataChanged(index(0, column->Index), index(rows_ - 1, column->Index), {Qt::BackgroundRole});
  }
}

void DBGridModel::SetTitleColor(TColumn* column, TColor color) {
  if (!column || column->Title.Color == color) return;
  column->Title.Color = color;
  emit headerDataChanged(Qt::Horizontal, column->Index, column->Index);
}

void DBGridModel::RowChanged(int recno) {
  const int row = RowOf(recno);
  if (row >= 0 && ColumnCount() > 0) emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

void DBGridModel::IndicatorChanged(int recno) {
  const int row = RowOf(recno);
  if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
}
