#include "tests/support/table_snapshot.h"

#include <algorithm>
#include <memory>
#include <set>

#include "paradox/blob_file.h"
#include "paradox/check.h"
#include "paradox/coding.h"
#include "paradox/file.h"
#include "tests/support/samples.h"

namespace testing_support {

TableValues ReadAllValues(const paradox::Table& table) {
  TableValues out;
  for (uint64_t r = 0; r < table.record_count(); ++r) {
    std::string record;
    paradox::Status s = table.ReadRecord(r, &record);
    std::vector<std::string> row;
    for (size_t f = 0; f < table.fields().size(); ++f) {
      const paradox::Field& field = table.fields()[f];
      if (!s.ok()) {
        row.push_back("<error: " + s.message() + ">");
      } else if (field.is_blob()) {
        std::string bytes;
        paradox::Status b = table.ReadBlob(record, static_cast<int>(f), &bytes);
        row.push_back(b.ok() ? bytes : "<error: " + b.message() + ">");
      } else {
        row.push_back(record.substr(field.offset, field.width));
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

TableValues ReadAllValues(const std::string& path, const std::string& password) {
  std::unique_ptr<paradox::Table> table;
  paradox::OpenOptions options;
  options.password = password;
  paradox::Status s = paradox::Table::Open(path, options, &table);
  if (!s.ok()) return {{"<open failed: " + s.message() + ">"}};
  return ReadAllValues(*table);
}

std::vector<uint32_t> UnreferencedMbValues(const std::string& path) {
  const std::vector<uint32_t> unreadable = {0xFFFFFFFFu};
  std::unique_ptr<paradox::Table> table;
  if (!paradox::Table::Open(path, {}, &table).ok()) return unreadable;
  std::set<uint32_t> used;
  for (uint64_t r = 0; r < table->record_count(); ++r) {
    std::string record;
    if (!table->ReadRecord(r, &record).ok()) return unreadable;
    for (const paradox::Field& f : table->fields()) {
      if (!f.is_blob()) continue;
      const paradox::BlobDescriptor d = paradox::ParseBlobDescriptor(record.data() + f.offset, f.width);
      if (!d.in_leader()) used.insert(d.offset_index);
    }
  }
  const std::string mb_path = paradox::FileSystem::Default()->FindSibling(path, "MB");
  const std::string mb = mb_path.empty() ? std::string() : ReadFileBytes(mb_path);
  std::vector<uint32_t> unused;
  for (size_t off = paradox::kMbBlockSize; off + paradox::kMbBlockSize <= mb.size();) {
    const uint8_t type = paradox::GetU8(mb.data() + off);
    const uint32_t blocks = type == paradox::kMbSubAllocated ? 1 : paradox::GetU16LE(mb.data() + off + 1);
    if (blocks == 0) return unreadable;
    std::vector<uint32_t> live;
    if (type == paradox::kMbSingleBlob) live.push_back(static_cast<uint32_t>(off) | 0xFF);
    if (type == paradox::kMbSubAllocated)
      for (uint32_t i = 0; i < paradox::kMbSlotCount; ++i)
        if (paradox::GetU8(mb.data() + off + paradox::kMbSlotTable + 5 * i) != 0)
          live.push_back(static_cast<uint32_t>(off) | i);
    for (uint32_t v : live)
      if (!used.count(v)) unused.push_back(v);
    off += size_t{blocks} * paradox::kMbBlockSize;
  }
  return unused;
}

std::vector<std::string> CheckProblems(const std::string& path, const std::string& password) {
  std::vector<std::string> problems;
  paradox::Status s = paradox::CheckTable(path, password, &problems);
  if (!s.ok()) problems.push_back("<check failed: " + s.message() + ">");
  return problems;
}

}  // namespace testing_support
