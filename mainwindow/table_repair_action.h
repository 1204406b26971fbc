// "Check table…" and "Repair table…" on the grid's context menu: the
// engine's check of the open table's files, and its repair, which keeps the
// damaged files in a folder beside the table and opens the repaired one.
#pragma once

#include <QObject>

class TfMain;

class TTableRepair : public QObject {
  Q_OBJECT
 public:
  explicit TTableRepair(TfMain* form);

  // The problems found, or "No problems found", in a box.
  void Check();
  // Asks first; runs under a progress dialog whose Cancel changes nothing;
  // shows the report and opens the table again.
  void Repair();

 private:
  TfMain* form_;
};
