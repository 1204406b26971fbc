#include "dataaccess/session.h"

#include <QFileInfo>

#include <string>
#include <vector>

#include "dataaccess/database_error.h"
#include "paradox/alias_config.h"

TSession Session;

namespace {

// Read on every call: the configuration is small, and an edit to it takes
// effect without restarting the program.
paradox::AliasConfig LoadConfigOrRaise() {
  paradox::AliasConfig config;
  paradox::Status s = paradox::AliasConfig::LoadDefault(&config);
  if (!s.ok()) throw EDatabaseError(QString::fromStdString(s.message()));
  return config;
}

}  // namespace

void TSession::AddPassword(const QString& password) {
  if (!password.isEmpty() && !passwords_.contains(password)) passwords_.append(password);
}

namespace {

QString TableKey(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

void TSession::SetTableCodePage(const QString& table_path, uint16_t page) {
  if (page == 0) {
    code_pages_.remove(TableKey(table_path));
  } else {
    code_pages_[TableKey(table_path)] = page;
  }
}

uint16_t TSession::TableCodePage(const QString& table_path) const {
  return code_pages_.value(TableKey(table_path), 0);
}

bool TSession::IsAlias(const QString& name) {
  return LoadConfigOrRaise().IsAlias(name.toStdString());
}

void TSession::GetAliasParams(const QString& name, QStringList& list) {
  list.clear();
  std::vector<std::string> lines;
  paradox::Status s = LoadConfigOrRaise().Params(name.toStdString(), &lines);
  if (!s.ok()) throw EDatabaseError(QString::fromStdString(s.message()));
  for (const std::string& line : lines) list.append(QString::fromStdString(line));
}

QString TSession::AliasConfigProblem() {
  paradox::AliasConfig config;
  const paradox::Status s = paradox::AliasConfig::LoadDefault(&config);
  return s.ok() ? QString() : QString::fromStdString(s.message());
}
