// A BLOB field's new value as a change places it: in memory (the caller's
// string, or a source no larger than kValuePiece read whole), or streamed
// from its source a piece at a time, with only its first bytes at hand for
// the leader and the graphic header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/paradox_table.h"
#include "paradox/status.h"
#include "paradox/value_source.h"

namespace paradox {

class NewBlobValue {
 public:
  // The value `u` gives for its (BLOB) field.
  static Status From(const FieldUpdate& u, NewBlobValue* out);

  int field() const { return field_; }
  uint64_t size() const { return source_ != nullptr ? source_->size() : bytes().size(); }
  // The source of a streamed value; nullptr for one in memory.
  const ValueSource* streamed() const { return source_; }
  // A value in memory, whole (only when streamed() is nullptr).
  const std::string& bytes() const { return bytes_ != nullptr ? *bytes_ : held_; }
  // The first bytes: the whole value in memory, or enough of a streamed
  // one for any leader after a graphic header.
  std::string_view start() const { return source_ != nullptr ? held_ : bytes(); }

 private:
  int field_ = 0;
  const std::string* bytes_ = nullptr;
  const ValueSource* source_ = nullptr;
  std::string held_;
};

// Whether `v` is the value field v.field() of `record` holds already, read
// in pieces; a value that cannot be read counts as different.
bool IsStoredValue(const Table& table, std::string_view record, const NewBlobValue& v);

}  // namespace paradox
