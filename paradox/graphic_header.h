// The 8-byte header that graphic (G) and OLE (O) values carry before their
// data: u16 count (1), u16 type (0x0100 a bitmap, 0x0200 an OLE object),
// u32 length of what follows, little-endian. Values other programs wrote
// may lack it; the header counts only when all three words fit the value.
// A BLOB field's leader copies the value from after the header when there
// is one, and from its first byte otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/field_descriptor.h"

namespace paradox {

constexpr size_t kGraphicHeaderSize = 8;
constexpr uint16_t kGraphicTypeBitmap = 0x0100;
constexpr uint16_t kGraphicTypeOle = 0x0200;

// True when `start` (the value's first bytes, at least 8 of them for a yes)
// is a header of `type` and `value_length` is 8 + the length it gives.
bool HasGraphicHeader(std::string_view start, uint64_t value_length, uint16_t type);

// `data` with a header of `type` in front.
std::string WithGraphicHeader(std::string_view data, uint16_t type);

// What the whole `value` holds after a header of `type`: all of it when it
// carries none (HasGraphicHeader).
std::string_view WithoutGraphicHeader(std::string_view value, uint16_t type);

// Where the leader's copy of a value of a field of `type` starts: 8 for a
// graphic or OLE value carrying its header, else 0. `start` and
// `value_length` as for HasGraphicHeader.
size_t LeaderSourceOffset(FieldType type, std::string_view start, uint64_t value_length);

}  // namespace paradox
