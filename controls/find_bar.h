// The find bar of a text editor: Ctrl+F in the editor opens it, Enter and F3
// find the next match, Shift+Enter and Shift+F3 the previous one (wrapping
// around the text), Esc closes it. A search without a match says "not found"
// in the bar. Letter case is ignored.
#pragma once

#include "controls/search_bar.h"

class QPlainTextEdit;

class TFindBar : public TSearchBar {
  Q_OBJECT
 public:
  // Watches `editor`'s keys; the bar starts hidden.
  TFindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

  // Shows the bar with the text to find selected (the editor's selection,
  // when it is one line); closing it gives the focus back to the editor.
  void Open();
  // Selects the next (previous) match in the editor; false when there is none.
  bool FindNext();
  bool FindPrevious();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FindInEditor(bool backward);
  QPlainTextEdit* editor_;
};
