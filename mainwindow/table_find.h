// Find in table: a bar under the file bar (Ctrl+Shift+F, or "Find in
// table…" on the grid's menu) that looks for a text in every field of
// every record (table_search.h), next or previous from the current record
// and column, around the table's end. A match makes its record current and
// its column selected, as a click on the cell does; in a memo, the memo's
// own find bar opens with the match selected. A long search shows its
// progress with Cancel; "Text not found" shows in the bar.
#pragma once

#include <QObject>
#include <QString>

#include "dataaccess/table_search.h"

class QMenu;
class TSearchBar;
class TfMain;
struct TValueTarget;

class TTableFind : public QObject {
  Q_OBJECT
 public:
  explicit TTableFind(TfMain* form);

  TSearchBar* findBar;

  void Open();
  // The next (previous) match from the current cell; false when there is
  // none, the search was cancelled, or the edit could not be stored.
  bool FindNext();
  bool FindPrevious();

  // "Find in table…" on the grid's menu.
  void AddMenuEntries(QMenu& menu, const TValueTarget& target);

 protected:
  // Ctrl+Shift+F that no control took.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Find(TSearchDirection direction);
  bool Search(TSearchDirection direction, const QString& text);
  void ShowMatch(const TSearchHit& hit, const QString& text);
  TfMain* form_;
};
