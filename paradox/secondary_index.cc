#include "paradox/secondary_index.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "paradox/coding.h"
#include "paradox/status_util.h"

namespace paradox {

std::vector<SecondaryIndexFiles> FindSecondaryIndexes(FileSystem* fs, const std::string& db_path,
                                                      uint16_t num_fields) {
  std::vector<std::pair<std::string, std::string>> names;  // X ext, Y ext
  std::set<std::string> seen;
  char buf[8];
  for (unsigned n = 0; n <= num_fields && n < 256; ++n) {
    for (const char* fmt : {"%02u", "%02X"}) {
      std::snprintf(buf, sizeof buf, fmt, n);
      if (seen.insert(buf).second) names.push_back({std::string("X") + buf, std::string("Y") + buf});
    }
  }
  for (int g = 0; g < 10; ++g) names.push_back({"XG" + std::to_string(g), "YG" + std::to_string(g)});
  std::vector<SecondaryIndexFiles> out;
  for (const auto& [x, y] : names) {
    SecondaryIndexFiles f;
    f.x_path = fs->FindSibling(db_path, x);
    f.y_path = fs->FindSibling(db_path, y);
    if (!f.x_path.empty() || !f.y_path.empty()) out.push_back(f);
  }
  return out;
}

std::vector<int> SecondaryIndexDbFields(const TableHeader& x_header, uint16_t key_fields) {
  const size_t n = x_header.field_descriptors.size();
  const size_t own = n >= size_t{key_fields} + 1 ? n - key_fields - 1 : 0;
  std::vector<int> db_fields;
  for (size_t i = 0; i < own; ++i) {
    if (own == 1 && x_header.index_field > 0)
      db_fields.push_back(x_header.index_field - 1);
    else if (i < x_header.field_ids.size())
      db_fields.push_back(x_header.field_ids[i] - 1);
    else
      db_fields.push_back(-1);
  }
  return db_fields;
}

Status DescribeSecondaryIndexes(FileSystem* fs, const std::string& db_path, uint16_t num_fields,
                                uint16_t key_fields, std::vector<SecondaryIndexInfo>* out) {
  out->clear();
  for (const SecondaryIndexFiles& files : FindSecondaryIndexes(fs, db_path, num_fields)) {
    if (files.x_path.empty()) continue;
    SecondaryIndexInfo info;
    info.file_name = BaseName(files.x_path);
    std::unique_ptr<File> x;
    TableHeader xh;
    Status s = fs->Open(files.x_path, OpenMode::kRead, &x);
    if (s.ok()) s = ReadHeader(*x, info.file_name, &xh);
    if (!s.ok()) return Annotate(s, "Secondary index " + info.file_name + ": ");
    info.index_name = xh.index_name;
    info.fields = SecondaryIndexDbFields(xh, key_fields);
    bool ok = !info.fields.empty();
    for (int f : info.fields) ok = ok && f >= 0 && f < num_fields;
    if (!ok)
      return Status::NotSupported("Secondary index " + info.file_name +
                                  " does not say which fields it covers");
    out->push_back(std::move(info));
  }
  return Status::OK();
}

Status ReadBlock(const File& file, uint64_t file_size, const TableHeader& header, uint32_t n,
                 std::string* block) {
  const uint64_t off = header.block_offset(n);
  block->assign(header.block_size(), '\0');
  if (off >= file_size) return Status::Corruption("Block " + std::to_string(n) + " lies past the end of the file");
  if (file_size - off < header.block_size())
    return Status::Corruption("Block " + std::to_string(n) + " is cut short by the end of the file");
  return file.ReadAt(off, header.block_size(), block->data());
}

Status ForEachChainRecord(const File& file, uint64_t file_size, const TableHeader& header,
                          const std::function<void(uint32_t block, const char* record)>& visit) {
  const uint32_t rs = header.record_size;
  const uint32_t bs = header.block_size();
  if (rs == 0 || bs <= 6) return Status::Corruption("Unusable record or block size");
  const uint32_t cap = (bs - 6) / rs;
  std::set<uint32_t> visited;
  uint32_t b = header.first_block;
  std::string block;
  while (b != 0) {
    if (b > header.file_blocks || !visited.insert(b).second)
      return Status::Corruption("Block chain is broken at block " + std::to_string(b));
    Status s = ReadBlock(file, file_size, header, b, &block);
    if (!s.ok()) return s;
    int16_t add = GetS16LE(block.data() + 4);
    uint32_t count = add < 0 ? 0 : static_cast<uint32_t>(add) / rs + 1;
    if (count > cap || (add >= 0 && add % rs != 0))
      return Status::Corruption("Block " + std::to_string(b) + " claims more records than it holds");
    for (uint32_t i = 0; i < count; ++i) visit(b, block.data() + 6 + size_t{i} * rs);
    b = GetU16LE(block.data());
  }
  return Status::OK();
}

Status ReadChainRecords(const File& file, uint64_t file_size, const TableHeader& header,
                        std::vector<std::string>* records, std::vector<uint32_t>* blocks) {
  records->clear();
  if (blocks) blocks->clear();
  const uint32_t rs = header.record_size;
  return ForEachChainRecord(file, file_size, header, [&](uint32_t b, const char* record) {
    records->emplace_back(record, rs);
    if (blocks) blocks->push_back(b);
  });
}

}  // namespace paradox
