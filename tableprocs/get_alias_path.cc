#include <QStringList>

#include "dataaccess/session.h"
#include "tableprocs/procedures.h"

QString GetAliasPath(const QString& alias) {
  QString result;
  QStringList params;
  try {
    if (!Session.IsAlias(alias)) return result;
    Session.GetAliasParams(alias, params);
    // An empty list has no first line: same outcome as any other failure.
    if (params.isEmpty()) return result;
    // Drop the five characters of "PATH=" without checking what they are.
    result = params.at(0).mid(5);
  } catch (...) {
    // Any failure of the engine leaves the directory unknown, silently.
  }
  return result;
}
