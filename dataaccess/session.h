// The engine session: alias lookup in the engine's alias configuration.
#pragma once

#include <QString>
#include <QStringList>

#include <QHash>

#include <cstdint>
#include <functional>

class TSession {
 public:
  // Passwords that opened a protected table during this run, tried first
  // for every protected table. Kept in memory only, never written anywhere.
  void AddPassword(const QString& password);
  const QStringList& Passwords() const { return passwords_; }
  // Tests start each case with none.
  void ForgetPasswords() { passwords_.clear(); }
  // Asks for the password of the protected table NAME, saying so when the
  // last answer was wrong; an empty answer is a cancel. Unset: protected
  // tables open only with a remembered password.
  std::function<QString(const QString& table_name, bool after_wrong)> OnPassword;

  // Code pages the user chose to read tables with during this run (by the
  // table's absolute path; 0 = the header's). The session writes no
  // setting and the table's header never changes.
  void SetTableCodePage(const QString& table_path, uint16_t page);
  uint16_t TableCodePage(const QString& table_path) const;

  // True when the configuration holds an alias of that name (case-insensitive).
  bool IsAlias(const QString& name);
  // Clears `list` and fills it with the alias's name=value lines in the
  // configuration's order (PATH first for a directory alias). Raises
  // EDatabaseError when the alias is unknown or the configuration unreadable.
  void GetAliasParams(const QString& name, QStringList& list);
  // Why the alias configuration cannot be read (a malformed line, with its
  // number); empty when it reads, or when none is configured.
  QString AliasConfigProblem();

 private:
  QStringList passwords_;
  QHash<QString, uint16_t> code_pages_;
};

// The default session.
extern TSession Session;
