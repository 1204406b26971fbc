// The field type catalogue: the two BLOB classifications of TFieldType and
// the English description of every type (the caption panel's tooltip).
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

#include "dataaccess/field_type.h"

// A fixed set of field types (all 30 ordinals fit one 32-bit mask).
class TFieldTypeSet {
 public:
  constexpr TFieldTypeSet(std::initializer_list<TFieldType> types) {
    for (TFieldType t : types) bits_ |= Bit(t);
  }
  constexpr bool contains(TFieldType t) const { return (bits_ & Bit(t)) != 0; }
  constexpr TFieldTypeSet operator+(TFieldType t) const {
    TFieldTypeSet s = *this;
    s.bits_ |= Bit(t);
    return s;
  }

 private:
  static constexpr uint32_t Bit(TFieldType t) {
    const auto ordinal = static_cast<unsigned>(t);
    return ordinal < 32 ? uint32_t{1} << ordinal : 0;
  }
  uint32_t bits_ = 0;
};

// Fields shown and edited in the memo editor.
inline constexpr TFieldTypeSet MemoEditTypes{ftBytes, ftVarBytes, ftBlob, ftMemo, ftFmtMemo};
// Fields treated as BLOB fields: the memo editor's types plus pictures.
// OLE and typed binary fields are deliberately not here.
inline constexpr TFieldTypeSet BlobTypes = MemoEditTypes + ftGraphic;

constexpr bool IsMemoEditType(TFieldType t) { return MemoEditTypes.contains(t); }
constexpr bool IsBlobType(TFieldType t) { return BlobTypes.contains(t); }
constexpr bool IsGraphicType(TFieldType t) { return t == ftGraphic; }

// The description of a field type; empty for a value outside the enumeration.
QString FieldTypeDescription(TFieldType t);
