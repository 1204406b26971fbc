#include "dataaccess/field_defs.h"

#include "dataaccess/database_error.h"

int TFieldDefs::IndexOf(const QString& name) const {
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  return -1;
}

const TFieldDef& TFieldDefs::Find(const QString& name) const {
  int index = IndexOf(name);
  if (index < 0) throw EDatabaseError(QString("Field '%1' not found").arg(name));
  return defs_[index];
}
