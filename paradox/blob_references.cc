/*
 * Finds out which values of a table point at the same space in the .MB by decoding the BLOB
 * descriptors held in its records. ForEachMbValue is the shared scan: it reads records in batches
 * and hands each value outside the leader to a callback. RefuseSharedMbSpace uses it to look for
 * one conflicting value, while MbSpaceUsers uses it once to fill a count per space that
 * CountRecord then adjusts. MayBeShared answers from those counts without reading records.
 */
#include "paradox/blob_references.h"

#include <algorithm>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"

namespace paradox {

Status ForEachMbValue(const Table& table,
                      const std::function<bool(uint64_t record, int field, const BlobDescriptor& d)>& visit) {
  std::vector<int> blobs;
  const std::vector<Field>& fields = table.fields();
  for (size_t f = 0; f < fields.size(); ++f)
    if (fields[f].is_blob()) blobs.push_back(static_cast<int>(f));
  if (blobs.empty()) return Status::OK();
  const uint64_t total = table.record_count();
  const size_t size = table.info().record_size;
  // Also keeps the division for the batch size below from dividing by zero. Records of 100 bytes
  // give batches of 10485.
  if (size == 0) return Status::OK();
  // About 1 MiB of records a read.
  const uint64_t batch = std::max<uint64_t>(1, (1u << 20) / size);
  std::string records;
  for (uint64_t first = 0; first < total; first += batch) {
    const uint64_t n = std::min(batch, total - first);
    Status s = table.ReadRecords(first, n, &records);
    if (!s.ok()) return s;
    for (uint64_t r = 0; r < n; ++r) {
      const char* record = records.data() + r * size;
      for (int f : blobs) {
        const BlobDescriptor d = ParseBlobDescriptor(record + fields[f].offset, fields[f].width);
        if (!d.in_leader() && !visit(first + r, f, d)) return Status::OK();
      }
    }
  }
  return Status::OK();
}

Status RefuseSharedMbSpace(const Table& table, const std::string& mb_name, uint64_t record,
                           const std::vector<std::pair<int, BlobDescriptor>>& freed) {
  std::vector<std::pair<int, BlobDescriptor>> mine;
  for (const auto& [field, d] : freed)
    if (!d.in_leader()) mine.push_back({field, d});
  // Values held in the leader own no .MB space, so the full scan is skipped when nothing else is
  // freed.
  if (mine.empty()) return Status::OK();
  const std::vector<Field>& fields = table.fields();
  std::string shared;
  Status s = ForEachMbValue(table, [&](uint64_t r, int f, const BlobDescriptor& d) {
    for (const auto& [field, old] : mine) {
      if (!SameMbSpace(old, d)) continue;
      // The value itself, or another old value of the record freed with it.
      if (r == record && std::any_of(mine.begin(), mine.end(), [f](const auto& m) { return m.first == f; }))
        continue;
      shared = "Record " + std::to_string(record + 1) + " field " + fields[field].name +
               " shares its space in " + mb_name + " with record " + std::to_string(r + 1) +
               " field " + fields[f].name +
               " (cross-linked BLOB values); changing it would leave the other value unreadable";
      // One conflict is enough. Stopping the scan this way still returns OK from ForEachMbValue,
      // so the outcome is read from `shared`.
      return false;
    }
    return true;
  });
  if (!s.ok()) return s;
  return shared.empty() ? Status::OK() : Status::Corruption(shared);
}

Status MbSpaceUsers::Build(const Table& table) {
  users_.clear();
  return ForEachMbValue(table, [this](uint64_t, int, const BlobDescriptor& d) {
    ++users_[d.offset_index];
    return true;
  });
}

// Only the sign of delta counts. A field that reaches past the end of `record` is skipped.
void MbSpaceUsers::CountRecord(const std::vector<Field>& fields, std::string_view record, int delta) {
  for (const Field& f : fields) {
    if (!f.is_blob() || f.offset + f.width > record.size()) continue;
    const BlobDescriptor d = ParseBlobDescriptor(record.data() + f.offset, f.width);
    if (d.in_leader()) continue;
    if (delta > 0) {
      // The key holds block offset and slot index together, so two slots of one block are counted
      // apart. Counting out a space that is absent does nothing, which keeps the unsigned count
      // from wrapping.
      ++users_[d.offset_index];
    } else if (auto it = users_.find(d.offset_index); it != users_.end() && --it->second == 0) {
      users_.erase(it);
    }
  }
}

// The freed values must still be counted in users_, so ask before CountRecord takes the old record
// out.
bool MbSpaceUsers::MayBeShared(const std::vector<std::pair<int, BlobDescriptor>>& freed) const {
  // A field named twice is still one value.
  std::vector<std::pair<int, uint32_t>> own;
  for (const auto& [field, d] : freed)
    if (!d.in_leader() && std::none_of(own.begin(), own.end(), [f = field](const auto& o) { return o.first == f; }))
      own.push_back({field, d.offset_index});
  for (const auto& [field, space] : own) {
    const auto it = users_.find(space);
    const uint32_t users = it == users_.end() ? 0 : it->second;
    // Two fields of the record may point at one space. With 2 users and 2 of them its own, nothing
    // else is there; with 3 users, another value is.
    const auto mine = std::count_if(own.begin(), own.end(), [s = space](const auto& o) { return o.second == s; });
    if (users > static_cast<uint32_t>(mine)) return true;
  }
  return false;
}

}  // namespace paradox
