// Links data-aware controls to a table. With AutoEdit on, the first change in
// a bound editor puts the current record into edit mode.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

#include "dataaccess/table.h"

class TDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}

  TTable* DataSet() const { return table_; }
  void SetDataSet(TTable* table);
  bool AutoEdit = true;

  // Called by an editor before it changes a value: starts the edit when the
  // table is browsing and AutoEdit is on; throws what TTable::Edit throws.
  void Edit();

  // Bound editors put their pending text into the record here, before a post
  // or a move. Unlike the UpdateRecord signal, an exception thrown by a
  // handler reaches TTable::Post, which then keeps the edit.
  void AddUpdateRecordHandler(QObject* owner, std::function<void()> handler);
  void RemoveUpdateRecordHandlers(QObject* owner);

 signals:
  // Forwarded from the table (or raised when the table changes).
  void ActiveChanged(bool active);
  void RecordChanged(int recno);
  void DataChanged();
  void RecordRemoved(int recno);
  void RecordInserted(int recno);
  void RecordsChanged();
  void EditCancelled();
  void StateChanged(TDataSetState state);
  void UpdateRecord();

 private:
  void FlushEditors();
  TTable* table_ = nullptr;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> editors_;
};
