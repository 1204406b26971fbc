/*
 * Turns errors, questions and choosers into modal Qt dialogs, or hands them to a hook when one is
 * set. Each method tests its hook first and returns without building a dialog, so a hooked run
 * never blocks on user input here. Errors pass from HandleException, which extracts a message, to
 * ShowException, which punctuates and shows it.
 */
#include "controls/application.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "dataaccess/database_error.h"

TApplication* Application = nullptr;

void TApplication::ShowException(const QString& message) {
  const QString text = ErrorText(message);
  // The hook gets the punctuated text, the same as the box would show.
  if (ErrorBoxHook) {
    ErrorBoxHook(Title, text);
    return;
  }
  QMessageBox box(QMessageBox::Critical, Title, text, QMessageBox::Ok);
  box.exec();
}

void TApplication::HandleException(std::exception_ptr e) {
  QString message;
  try {
    // Rethrowing recovers the type behind the pointer, so `e` must hold an exception.
    std::rethrow_exception(e);
  } catch (const EDatabaseError& error) {
    message = error.Message();
  } catch (const std::exception& error) {
    message = QString::fromUtf8(error.what());
  } catch (...) {
    message = QStringLiteral("Unknown error");
  }
  ShowException(message);
}

QString TApplication::ErrorText(const QString& message) {
  // Compares character codes: "Disk full" becomes "Disk full.", while "Failed (5)" stays, as ')'
  // sorts before '.'. The empty test guards back(), which needs a character.
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

bool TApplication::Confirm(const QString& question, const QString& informative) {
  if (ConfirmHook) return ConfirmHook(question, informative);
  QMessageBox box(QMessageBox::Question, Title, question, QMessageBox::Ok | QMessageBox::Cancel);
  box.setInformativeText(informative);
  box.setDefaultButton(QMessageBox::Ok);
  // Closing the box with Escape counts as Cancel and gives false.
  return box.exec() == QMessageBox::Ok;
}

int TApplication::Choose(const QString& question, const QString& informative, const QStringList& buttons) {
  if (ChoiceHook) return ChoiceHook(question, buttons);
  QMessageBox box(QMessageBox::Question, Title, question, QMessageBox::NoButton, QApplication::activeWindow());
  box.setInformativeText(informative);
  QList<QAbstractButton*> choices;
  for (const QString& text : buttons) choices << box.addButton(text, QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  if (!choices.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(choices.first()));
  box.exec();
  // Cancel is not in `choices`, so indexOf gives -1 for it; the second of three buttons gives 1.
  return static_cast<int>(choices.indexOf(box.clickedButton()));
}

void TApplication::Inform(const QString& text) {
  if (InformHook) {
    InformHook(text);
    return;
  }
  QMessageBox box(QMessageBox::Information, Title, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

QString TApplication::ChooseSaveFile(const QString& title, const QString& suggested, const QStringList& filters,
                                     QString* chosen_filter) {
  if (SaveFileHook) return SaveFileHook(suggested, filters, chosen_filter);
  QFileDialog dialog(QApplication::activeWindow(), title, suggested);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Saving into an existing file may add to it: the caller asks.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters(filters);
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  // Written only on acceptance; after a cancel the caller's value is untouched.
  if (chosen_filter != nullptr) *chosen_filter = dialog.selectedNameFilter();
  return dialog.selectedFiles().first();
}

void TApplication::PopupMenu(QMenu& menu, const QPoint& at) {
  if (PopupMenuHook) {
    PopupMenuHook(menu);
    return;
  }
  menu.exec(at);
}
