#include "dataaccess/session_open.h"

#include <QFileInfo>
#include <QString>

#include "dataaccess/session.h"

paradox::Status OpenThroughSession(const std::string& path, paradox::OpenOptions options,
                                   std::unique_ptr<paradox::Table>* table, bool* cancelled) {
  if (cancelled) *cancelled = false;
  paradox::Status s = paradox::Table::Open(path, options, table);
  if (!s.IsEncrypted()) return s;
  const paradox::Status refused = s;
  for (const QString& password : Session.Passwords()) {
    options.password = password.toStdString();
    s = paradox::Table::Open(path, options, table);
    if (!s.IsWrongPassword()) return s;
  }
  if (!Session.OnPassword) return refused;
  const QString name = QFileInfo(QString::fromStdString(path)).completeBaseName();
  for (bool wrong = false;; wrong = true) {
    const QString typed = Session.OnPassword(name, wrong);
    if (typed.isEmpty()) {
      // A cancel after a wrong answer keeps saying why the table is shut.
      if (cancelled) *cancelled = !wrong;
      return wrong ? s : refused;
    }
    options.password = typed.toStdString();
    s = paradox::Table::Open(path, options, table);
    if (!s.IsWrongPassword()) {
      if (s.ok()) Session.AddPassword(typed);
      return s;
    }
  }
}
