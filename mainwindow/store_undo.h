// "Undo last change" (value menu, Ctrl+Alt+Z): puts back the values as they
// were before the last store made in this window: a memo edit, a picture,
// an imported file, a cleared value, a cell typed in the grid.
//
// The table announces every store (TTable::AboutToStore / Stored); the
// values about to be replaced are kept then, so every kind of store is
// covered from one place. The undo stores them again through the table's
// own store paths, so it fails as a store fails, and a failed undo keeps
// what it would put back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <memory>
#include <vector>

class QAction;
class TfMain;
class TKeptValue;

class TStoreUndo : public QObject {
  Q_OBJECT
 public:
  explicit TStoreUndo(TfMain* form);
  ~TStoreUndo() override;

  QAction* Action;  // "Undo last change", Ctrl+Alt+Z; off when there is nothing to undo
  // Values longer than this are kept in a temporary file, not in memory.
  qint64 MemoryLimit = qint64{1} << 20;

  // A store made, or an edit not stored yet.
  bool CanUndo() const;
  // Stores the kept values again (an unposted edit is stored first, and is
  // then the change undone). Throws, and keeps the values to put back,
  // when the table refuses; refuses, changing nothing, when the record
  // changed or is gone since.
  void Undo();

 private:
  struct Change;
  void Keep(int recno, const QList<int>& fields);
  void Commit(int recno);
  void Forget();
  void UpdateAction();
  // False when the user cancelled a value streamed back.
  bool PutBack(const Change& change);

  TfMain* form_;
  std::unique_ptr<Change> pending_;  // kept as a store began
  std::unique_ptr<Change> last_;     // of the last store that succeeded
  bool undoing_ = false;
};
