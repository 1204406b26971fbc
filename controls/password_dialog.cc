#include "controls/password_dialog.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "controls/application.h"

QString AskTablePassword(const QString& table_name, bool after_wrong) {
  const QString title = Application && !Application->Title.isEmpty() ? Application->Title
                                                                      : QStringLiteral("Lorvane");
  QString label = QStringLiteral("Table %1 is protected. Password:").arg(table_name);
  if (after_wrong) label.prepend(QStringLiteral("Wrong password for table %1.\n").arg(table_name));
  if (Application && Application->PasswordHook) return Application->PasswordHook(title, label);
  bool ok = false;
  const QString typed = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                              QLineEdit::Password, QString(), &ok);
  return ok ? typed : QString();
}
