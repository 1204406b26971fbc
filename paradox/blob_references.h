// Which records use which space of the .MB. Nothing in the .MB names the
// record a run or slot belongs to, so the answer comes from every record's
// BLOB descriptors: for the changes that must know what else uses some
// space, or whether a table's values would be lost without its .MB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "paradox/blob_file.h"
#include "paradox/field_descriptor.h"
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

// How many values use each run or slot of the .MB: a writer's own account,
// read once from every record and then kept current through its changes
// (no other program changes the files while it holds the writer lock). It
// only tells whether a freed space may be shared; RefuseSharedMbSpace then
// reads the records to name the other value, which only a cross-link costs.
class MbSpaceUsers {
 public:
  Status Build(const Table& table);
  // Counts the values of `record` (raw bytes) in, or out with delta -1.
  void CountRecord(const std::vector<Field>& fields, std::string_view record, int delta);
  // True when a space of `freed` (old values of one record, by field) is
  // also used by a value other than those.
  bool MayBeShared(const std::vector<std::pair<int, BlobDescriptor>>& freed) const;

 private:
  // offset_index -> values pointing there; spaces without one are absent.
  std::unordered_map<uint32_t, uint32_t> users_;
};

// True when both descriptors name the same run or the same slot.
inline bool SameMbSpace(const BlobDescriptor& a, const BlobDescriptor& b) {
  return !a.in_leader() && a.offset_index == b.offset_index;
}

}  // namespace paradox
