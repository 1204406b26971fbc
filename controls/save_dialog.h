// A chooser for the file to write: filter, starting directory, suggested
// name (FileName) and confirm event as TOpenDialog; an existing file is
// replaced only after the user agrees.
#pragma once

#include "controls/open_dialog.h"

class TSaveDialog : public TOpenDialog {
  Q_OBJECT
 public:
  explicit TSaveDialog(QObject* parent = nullptr) : TOpenDialog(parent, true) {
    Options = ofHideReadOnly | ofEnableSizing | ofOverwritePrompt;
  }
};
