// The status bar under the window: the table's file name, "Record 12 of
// 3,988", the code page in use and "read-only" when the table cannot be
// written; after a table that could not be shown, why (no box: the opening
// stays as quiet as it is).
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;
class TfMain;

class TStatusLine : public QObject {
  Q_OBJECT
 public:
  explicit TStatusLine(TfMain* form);

  QStatusBar* Bar;

  // After a table was chosen: the table, or why it is not shown.
  void TableChosen();
  // After the window was first shown: a problem of the alias configuration.
  void WindowShown();

  // What the bar shows, for tests: message, record, code page, access.
  QString Text() const;

 private:
  void ShowTable();

  TfMain* form_;
  QLabel* message_;
  QLabel* record_;
  QLabel* code_page_;
  QLabel* access_;
};
