#include "paradox/index_rebuild.h"

#include <algorithm>

#include "paradox/coding.h"

namespace paradox {

void PutIndexWord(char* p, uint32_t value) {
  // Sums above a Short's range wrap: the vendor engine's own limit is unknown.
  PutBE(p, 2, static_cast<uint16_t>(value) ^ 0x8000);
}

uint32_t GetIndexWord(const char* p) {
  return static_cast<uint16_t>(GetBE(p, 2) ^ 0x8000);
}

namespace {

// Header words shared by both file kinds after a rebuild into n blocks.
void SetBlockCounts(std::string* raw, uint32_t records, uint16_t blocks) {
  char* h = raw->data();
  PutU32LE(h + hdr::kNumRecords, records);
  PutU16LE(h + hdr::kBlocksInUse, blocks);
  PutU16LE(h + hdr::kFileBlocks, blocks);
  PutU16LE(h + hdr::kFirstBlock, blocks ? 1 : 0);
  PutU16LE(h + hdr::kLastBlock, blocks);
  PutU16LE(h + hdr::kMaxBlocks, blocks);
  PutU16LE(h + hdr::kFirstFreeBlock, 0);
}

struct PendingBlock {
  std::vector<IndexLeaf> entries;  // key, child, count
  int level = 0;
  size_t first_leaf = 0;  // position of the first leaf it covers
  uint32_t number = 0;
};

}  // namespace

Status BuildPrimaryIndexFile(const TableHeader& header, const std::vector<IndexLeaf>& leaves,
                             std::string* file) {
  const uint32_t bs = header.block_size();
  const uint32_t rs = header.record_size;
  if (bs == 0 || rs <= 6 || header.raw.size() < header.header_size ||
      header.header_size < hdr::kFixedEnd)
    return Status::Corruption("Index header is not usable for a rebuild");
  const uint32_t key_size = rs - 6;
  const uint32_t cap = (bs - 6) / rs;
  if (cap < 2) return Status::NotSupported("Index blocks are too small for their keys");
  const uint32_t fill = cap > 2 ? cap - 1 : cap;
  for (const auto& l : leaves)
    if (l.key.size() != key_size) return Status::InvalidArgument("Index key of the wrong size");

  std::vector<PendingBlock> all;
  // Each level: group the entries below into blocks of `fill`.
  std::vector<IndexLeaf> level_entries = leaves;
  std::vector<size_t> level_first(leaves.size());
  for (size_t i = 0; i < leaves.size(); ++i) level_first[i] = i;
  int level = 0;
  std::vector<size_t> current;  // indexes into `all` of the blocks of the level just built
  while (!level_entries.empty()) {
    current.clear();
    for (size_t i = 0; i < level_entries.size(); i += fill) {
      PendingBlock b;
      b.level = level;
      b.first_leaf = level_first[i];
      size_t end = std::min(level_entries.size(), i + fill);
      b.entries.assign(level_entries.begin() + i, level_entries.begin() + end);
      current.push_back(all.size());
      all.push_back(std::move(b));
    }
    if (current.size() == 1) break;
    // Entries of the next level point at these blocks; numbers come later.
    std::vector<IndexLeaf> up;
    std::vector<size_t> up_first;
    for (size_t idx : current) {
      IndexLeaf e;
      e.key = all[idx].entries.front().key;
      e.block = static_cast<uint32_t>(idx);  // provisional: position in `all`
      e.count = 0;
      for (const auto& c : all[idx].entries) e.count += c.count;
      up.push_back(std::move(e));
      up_first.push_back(all[idx].first_leaf);
    }
    level_entries = std::move(up);
    level_first = std::move(up_first);
    ++level;
  }
  if (all.size() > 0x7FFF) return Status::NotSupported("Index would need too many blocks");

  // Number blocks by first key (first leaf covered), lower level first.
  std::vector<size_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (all[a].first_leaf != all[b].first_leaf) return all[a].first_leaf < all[b].first_leaf;
    return all[a].level < all[b].level;
  });
  for (size_t n = 0; n < order.size(); ++n) all[order[n]].number = static_cast<uint32_t>(n + 1);
  // Upper levels pointed at positions in `all`; turn them into numbers.
  for (auto& b : all)
    if (b.level > 0)
      for (auto& e : b.entries) e.block = all[e.block].number;

  const uint16_t nblocks = static_cast<uint16_t>(all.size());
  std::string out = header.raw.substr(0, header.header_size);
  uint32_t total_entries = 0;
  for (const auto& b : all) total_entries += static_cast<uint32_t>(b.entries.size());
  SetBlockCounts(&out, total_entries, nblocks);
  uint16_t root = 0;
  uint8_t levels = 0;
  if (!all.empty()) {
    root = static_cast<uint16_t>(all.back().number);
    levels = static_cast<uint8_t>(all.back().level + 1);
  }
  PutU16LE(out.data() + hdr::kIndexRoot, root);
  PutU8(out.data() + hdr::kIndexLevels, levels);

  out.resize(header.header_size + size_t{nblocks} * bs, '\0');
  for (size_t n = 0; n < order.size(); ++n) {
    const PendingBlock& b = all[order[n]];
    char* p = out.data() + header.header_size + n * bs;
    PutU16LE(p, n + 1 < order.size() ? static_cast<uint16_t>(n + 2) : 0);
    PutU16LE(p + 2, static_cast<uint16_t>(n));
    PutS16LE(p + 4, static_cast<int16_t>((b.entries.size() - 1) * rs));
    char* r = p + 6;
    for (const auto& e : b.entries) {
      std::copy(e.key.begin(), e.key.end(), r);
      PutIndexWord(r + key_size, e.block);
      PutIndexWord(r + key_size + 2, e.count);
      PutIndexWord(r + key_size + 4, 0);
      r += rs;
    }
  }
  *file = std::move(out);
  return Status::OK();
}

Status BuildPackedDataFile(const TableHeader& header, const std::vector<std::string>& records,
                           std::string* file, std::vector<uint32_t>* blocks) {
  const uint32_t bs = header.block_size();
  const uint32_t rs = header.record_size;
  if (bs == 0 || rs == 0 || header.raw.size() < header.header_size)
    return Status::Corruption("Header is not usable for a rebuild");
  const uint32_t cap = (bs - 6) / rs;
  if (cap == 0) return Status::Corruption("Records do not fit a block");
  const size_t n = (records.size() + cap - 1) / cap;
  if (n > 0xFFFF) return Status::NotSupported("File would need too many blocks");
  std::string out = header.raw.substr(0, header.header_size);
  SetBlockCounts(&out, static_cast<uint32_t>(records.size()), static_cast<uint16_t>(n));
  out.resize(header.header_size + n * bs, '\0');
  if (blocks) blocks->clear();
  for (size_t b = 0; b < n; ++b) {
    char* p = out.data() + header.header_size + b * bs;
    size_t first = b * cap;
    size_t count = std::min<size_t>(cap, records.size() - first);
    PutU16LE(p, b + 1 < n ? static_cast<uint16_t>(b + 2) : 0);
    PutU16LE(p + 2, static_cast<uint16_t>(b));
    PutS16LE(p + 4, static_cast<int16_t>((count - 1) * rs));
    for (size_t i = 0; i < count; ++i) {
      const std::string& r = records[first + i];
      if (r.size() != rs) return Status::InvalidArgument("Record of the wrong size");
      std::copy(r.begin(), r.end(), p + 6 + i * rs);
      if (blocks) blocks->push_back(static_cast<uint32_t>(b + 1));
    }
  }
  *file = std::move(out);
  return Status::OK();
}

std::string EmptyPrimaryIndexHeader(uint8_t version, uint32_t block_size, uint8_t sort_id,
                                    const std::vector<FieldDescriptor>& key, uint32_t key_size,
                                    const std::string& file_name) {
  constexpr uint16_t kIndexHeaderSize = 0x800;
  const size_t k = key.size();
  const size_t slot = version >= 0x0C ? 261 : 79;
  std::string x(kIndexHeaderSize, '\0');
  char* q = x.data();
  PutU16LE(q + hdr::kRecordSize, static_cast<uint16_t>(key_size + 6));
  PutU16LE(q + hdr::kHeaderSize, kIndexHeaderSize);
  PutU8(q + hdr::kFileType, 1);
  PutU8(q + hdr::kBlockSizeCode, static_cast<uint8_t>(block_size / 1024));
  PutU16LE(q + hdr::kNumFields, static_cast<uint16_t>(k));
  PutU8(q + hdr::kSortOrder, sort_id);
  PutU8(q + hdr::kFileVersion, version);
  for (size_t i = 0; i < k; ++i) {
    PutU8(q + 0x58 + 2 * i, key[i].type);
    PutU8(q + 0x58 + 2 * i + 1, key[i].size);
  }
  const size_t name_at = 0x58 + 2 * k + 4;
  const std::string name = file_name.substr(0, slot - 1);
  x.replace(name_at, name.size(), name);
  PutU16LE(q + hdr::kHeaderUsed, static_cast<uint16_t>(name_at + slot));
  return x;
}

}  // namespace paradox
