#include "controls/open_dialog.h"
#include "controls/password_dialog.h"
#include "dataaccess/session.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "tableprocs/procedures.h"

bool OpenTable(TTable& table, const QString& fileName) {
  // A protected table asks for its password in the window's dialog.
  Session.OnPassword = AskTablePassword;
  try {
    // Closing would drop an edit the user has not posted yet: store it
    // first. When that fails the table stays open with the edit kept.
    if (table.State() == dsEdit || table.State() == dsInsert) table.Post();
    table.SetActive(false);
    // Relative names resolve against the chooser's starting directory, not
    // against the folder of the chosen file.
    table.SetDatabaseName(fMain->od->InitialDir());
    table.SetTableName(fileName);
    table.SetActive(true);
    if (table.RecordCount() > 0) return true;
    table.SetActive(false);
    return false;
  } catch (...) {
    return false;
  }
}
