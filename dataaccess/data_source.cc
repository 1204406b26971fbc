#include "dataaccess/data_source.h"

void TDataSource::SetDataSet(TTable* table) {
  if (table == table_) return;
  if (table_) {
    disconnect(table_, nullptr, this, nullptr);
    table_->RemoveUpdateRecordHandlers(this);
  }
  table_ = table;
  if (table_) {
    connect(table_, &TTable::ActiveChanged, this, &TDataSource::ActiveChanged);
    connect(table_, &TTable::RecordChanged, this, &TDataSource::RecordChanged);
    connect(table_, &TTable::DataChanged, this, &TDataSource::DataChanged);
    connect(table_, &TTable::RecordRemoved, this, &TDataSource::RecordRemoved);
    connect(table_, &TTable::RecordInserted, this, &TDataSource::RecordInserted);
    connect(table_, &TTable::RecordsChanged, this, &TDataSource::RecordsChanged);
    connect(table_, &TTable::EditCancelled, this, &TDataSource::EditCancelled);
    connect(table_, &TTable::StateChanged, this, &TDataSource::StateChanged);
    connect(table_, &TTable::UpdateRecord, this, &TDataSource::UpdateRecord);
    connect(table_, &QObject::destroyed, this, [this] { table_ = nullptr; });
    table_->AddUpdateRecordHandler(this, [this] { FlushEditors(); });
  }
  emit ActiveChanged(table_ && table_->Active());
}

void TDataSource::Edit() {
  if (table_ && AutoEdit && table_->State() == dsBrowse) table_->Edit();
}

void TDataSource::AddUpdateRecordHandler(QObject* owner, std::function<void()> handler) {
  editors_.push_back({QPointer<QObject>(owner), std::move(handler)});
}

void TDataSource::RemoveUpdateRecordHandlers(QObject* owner) {
  std::erase_if(editors_, [owner](const auto& e) { return e.first == owner || e.first.isNull(); });
}

void TDataSource::FlushEditors() {
  // Copy: a handler may rebind an editor and so change the list.
  auto editors = editors_;
  for (auto& [owner, handler] : editors) {
    if (!owner.isNull()) handler();
  }
}
