// The values of the current record while it is edited: the new value of
// each changed field, and the BLOB values the record holds, read once while
// it stays current (an edit compares with them, the editors show them).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"

class TEditBuffer {
 public:
  // The new value of `field`, or nullptr when it is not changed.
  const std::string* Edited(int field) const;
  // Takes `value` as the new value of `field`; a value equal to what the
  // record holds (`original`) is no change and drops an earlier one. False
  // when the buffer is the same as before.
  bool Set(int field, std::string value, const std::string& original);
  bool Modified() const { return !edits_.empty(); }
  // The changes as the engine writes them.
  std::vector<paradox::FieldUpdate> Updates() const;
  void DropEdits() { edits_.clear(); }

  // A BLOB value of the current record read before, or nullptr.
  const std::string* Original(int field) const;
  void KeepOriginal(int field, const std::string& bytes) { originals_[field] = bytes; }
  // Another record became current, or the record changed in the table.
  void ForgetOriginals() { originals_.clear(); }

 private:
  // Field → its new value: the whole value for BLOB fields, the raw
  // in-record bytes for the others.
  std::map<int, std::string> edits_;
  std::map<int, std::string> originals_;
};
