// The application object: its title, the error box every escaped error goes
// through, and the modal questions. Tests replace the modal parts with hooks.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <utility>

class QMenu;
class QPoint;
class TOpenDialog;

class TApplication : public QObject {
  Q_OBJECT
 public:
  explicit TApplication(QObject* parent = nullptr) : QObject(parent) {}

  QString Title;

  // The error box: error icon, OK button, title = Title, text = ErrorText(message).
  void ShowException(const QString& message);
  // Shows the error box for whatever `e` is (EDatabaseError, std::exception, other).
  void HandleException(std::exception_ptr e);
  // Runs an event handler; an error that escapes it ends it and is shown in
  // the error box. Nothing propagates into Qt.
  template <typename F>
  void Guard(F&& handler) noexcept {
    try {
      std::forward<F>(handler)();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

  // A period is appended when the last character sorts after '.' (letters,
  // digits); a final period, closing parenthesis or exclamation mark stays.
  static QString ErrorText(const QString& message);

  // OK/Cancel question with the application title; true on OK. The
  // informative text, when given, shows under the question.
  bool Confirm(const QString& question, const QString& informative = QString());
  // A question with the application title, a button for each of `buttons`
  // (the first the default) and Cancel: the index of the one chosen, -1
  // for Cancel.
  int Choose(const QString& question, const QString& informative, const QStringList& buttons);
  // An information box with the application title and an OK button; `text`
  // may be rich text.
  void Inform(const QString& text);

  // A save chooser offering `filters` ("SQLite database (*.sqlite)"),
  // starting at `suggested`; the file confirmed, or an empty string when
  // cancelled. `chosen_filter` receives the filter selected at the end.
  QString ChooseSaveFile(const QString& title, const QString& suggested, const QStringList& filters,
                         QString* chosen_filter);
  // Shows a context menu modally at `at` (global coordinates); a chosen
  // action has run when it returns.
  void PopupMenu(QMenu& menu, const QPoint& at);

  // Test seams. When set, they replace the modal boxes and choosers.
  std::function<void(const QString& title, const QString& text)> ErrorBoxHook;
  std::function<bool(const QString& question, const QString& informative)> ConfirmHook;
  std::function<void(const QString& text)> InformHook;
  // Answers Choose: the index of a button, or -1 for Cancel.
  std::function<int(const QString& question, const QStringList& buttons)> ChoiceHook;
  // Returns the file the user would confirm, or an empty string to cancel.
  std::function<QString(TOpenDialog& dialog)> ChooseFileHook;
  // Returns the password the user would type, or an empty string to cancel.
  std::function<QString(const QString& title, const QString& label)> PasswordHook;
  // Replaces the save chooser of ChooseSaveFile (same meaning).
  std::function<QString(const QString& suggested, const QStringList& filters, QString* chosen_filter)>
      SaveFileHook;
  // Asked instead of a progress dialog as a long task goes on; false
  // cancels the task as the dialog's Cancel button does.
  std::function<bool(qint64 done, qint64 total)> ProgressHook;
  // Gets the filled menu in place of showing it; may trigger one of its actions.
  std::function<void(QMenu& menu)> PopupMenuHook;
};

// The application object, created at start-up (and by tests).
extern TApplication* Application;
