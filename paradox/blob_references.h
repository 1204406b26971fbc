// Which records use which space of the .MB. Nothing in the .MB names the
// record a run or slot belongs to, so the answer comes from every record's
// BLOB descriptors: for the changes that must know what else uses some
// space, or whether a table's values would be lost without its .MB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "paradox/blob_file.h"
#include "paradox/status.h"

namespace paradox {

class Table;

// Calls `visit` with every BLOB value stored in the .MB (not inline, not
// NULL), in record order and field order within a record, until it returns
// false.
Status ForEachMbValue(const Table& table,
                      const std::function<bool(uint64_t record, int field, const BlobDescriptor& d)>& visit);

// Corruption, naming both values, when the space of one of `freed` (old
// values of record `record`, by field, about to be freed) is also used by
// any other value of the table: freeing it would leave that value
// unreadable. Reads every record.
Status RefuseSharedMbSpace(const Table& table, const std::string& mb_name, uint64_t record,
                           const std::vector<std::pair<int, BlobDescriptor>>& freed);

// True when both descriptors name the same run or the same slot.
inline bool SameMbSpace(const BlobDescriptor& a, const BlobDescriptor& b) {
  return !a.in_leader() && a.offset_index == b.offset_index;
}

}  // namespace paradox
