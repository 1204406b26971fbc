#include "dataaccess/session_open.h"

#include <QFileInfo>
#include <QString>

#include "dataaccess/session.h"

paradox::Status OpenThroughSession(const std::string& path, paradox::OpenOptions options,
                                   std::unique_ptr<paradox::Table>* table) {
  paradox::Status s = paradox::Table::Open(path, options, table);
  if (!s.IsEncrypted()) return s;
  const paradox::Status refused = s;
  for (const QString& password : Session.Passwords()) {
    options.password = password.toStdString();
    s = paradox::Table::Open(path, options, table);
    if (!s.IsWrongPassword()) return s;
  }
  if (!Session.OnPassword) return refused;
  const QString typed =
      Session.OnPassword(QFileInfo(QString::fromStdString(path)).completeBaseName());
  if (typed.isEmpty()) return refused;
  options.password = typed.toStdString();
  s = paradox::Table::Open(path, options, table);
  if (s.ok()) Session.AddPassword(typed);
  return s;
}
