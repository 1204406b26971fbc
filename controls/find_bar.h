// The find bar of a text editor: Ctrl+F in the editor opens it, Enter and F3
// find the next match, Shift+Enter and Shift+F3 the previous one (wrapping
// around the text), Esc closes it. A search without a match says "not found"
// in the bar. Letter case is ignored.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class TFindBar : public QWidget {
  Q_OBJECT
 public:
  // Watches `editor`'s keys; the bar starts hidden.
  TFindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

  void Open();   // shows the bar with the text to find selected
  void Close();  // hides it and gives the focus back to the editor
  // Selects the next (previous) match in the editor; false when there is none.
  bool FindNext();
  bool FindPrevious();

  QLineEdit* TextBox() const { return text_; }
  QString Status() const;  // "not found" after a search without a match

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool Find(bool backward);
  QPlainTextEdit* editor_;
  QLineEdit* text_;
  QLabel* status_;
};
