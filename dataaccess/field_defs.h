// Field definitions of an open table, in the table's field order.
#pragma once

#include <QString>
#include <vector>

#include "dataaccess/field_type.h"

struct TFieldDef {
  QString Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;      // the Paradox size byte
  int FieldNo = 0;   // position, from 0
};

class TFieldDefs {
 public:
  int Count() const { return static_cast<int>(defs_.size()); }
  const TFieldDef& Items(int index) const { return defs_.at(index); }
  const TFieldDef& operator[](int index) const { return defs_.at(index); }
  // Case-insensitive, first match; throws EDatabaseError "Field 'NAME' not found".
  const TFieldDef& Find(const QString& name) const;
  // Case-insensitive, first match; -1 when absent.
  int IndexOf(const QString& name) const;

  void Clear() { defs_.clear(); }
  void Add(TFieldDef def) { defs_.push_back(std::move(def)); }

 private:
  std::vector<TFieldDef> defs_;
};
