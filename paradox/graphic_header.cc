#include "paradox/graphic_header.h"

#include "paradox/coding.h"

namespace paradox {

bool HasGraphicHeader(std::string_view start, uint64_t value_length, uint16_t type) {
  return start.size() >= kGraphicHeaderSize && value_length >= kGraphicHeaderSize &&
         GetU16LE(start.data()) == 1 && GetU16LE(start.data() + 2) == type &&
         uint64_t{GetU32LE(start.data() + 4)} + kGraphicHeaderSize == value_length;
}

std::string WithGraphicHeader(std::string_view data, uint16_t type) {
  std::string out(kGraphicHeaderSize, '\0');
  PutU16LE(out.data(), 1);
  PutU16LE(out.data() + 2, type);
  PutU32LE(out.data() + 4, static_cast<uint32_t>(data.size()));
  out.append(data);
  return out;
}

std::string_view WithoutGraphicHeader(std::string_view value, uint16_t type) {
  return HasGraphicHeader(value, value.size(), type) ? value.substr(kGraphicHeaderSize) : value;
}

size_t LeaderSourceOffset(FieldType type, std::string_view start, uint64_t value_length) {
  if (type == FieldType::kGraphic)
    return HasGraphicHeader(start, value_length, kGraphicTypeBitmap) ? kGraphicHeaderSize : 0;
  if (type == FieldType::kOle)
    return HasGraphicHeader(start, value_length, kGraphicTypeOle) ? kGraphicHeaderSize : 0;
  return 0;
}

}  // namespace paradox
