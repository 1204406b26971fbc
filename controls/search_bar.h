// A bar that asks for a text to look for: a text box, Previous, Next, a
// short status ("Text not found") and a close button. Enter and F3 look for
// the next match, Shift+Enter and Shift+F3 for the previous one, Esc closes
// the bar; what a search does is the owner's (OnFind). The bar starts hidden.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

class TSearchBar : public QWidget {
  Q_OBJECT
 public:
  TSearchBar(const QString& caption, QWidget* parent = nullptr);

  // Asked for a search; `backward` for Previous and Shift+Enter.
  std::function<void(bool backward)> OnFind;
  // The bar was closed.
  std::function<void()> OnClose;

  void Open();   // shows the bar, its text selected and focused
  void Close();  // hides it, then OnClose
  QString Text() const;
  QLineEdit* TextBox() const { return text_; }
  QString Status() const;
  void SetStatus(const QString& status);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void Find(bool backward);

 private:
  QLineEdit* text_;
  QLabel* status_;
};
