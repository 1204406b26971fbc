// The engine session: alias lookup in the engine's alias configuration.
#pragma once

#include <QString>
#include <QStringList>

class TSession {
 public:
  // True when the configuration holds an alias of that name (case-insensitive).
  bool IsAlias(const QString& name);
  // Clears `list` and fills it with the alias's name=value lines in the
  // configuration's order (PATH first for a directory alias). Raises
  // EDatabaseError when the alias is unknown or the configuration unreadable.
  void GetAliasParams(const QString& name, QStringList& list);
};

// The default session.
extern TSession Session;
