#include "tests/support/synthetic_table.h"

#include <algorithm>
#include <cstring>

#include "paradox/coding.h"

namespace testing_support {

namespace {

void U16(std::string& s, size_t off, uint16_t v) { paradox::PutU16LE(s.data() + off, v); }
void U32(std::string& s, size_t off, uint32_t v) { paradox::PutU32LE(s.data() + off, v); }
uint16_t Width(const SyntheticField& f) { return f.type == 0x17 ? 17 : f.size; }

}  // namespace

void PutRecordInteger(char* p, int bytes, int64_t v) {
  paradox::PutRecordInt(p, bytes, v);
}

uint16_t SyntheticTable::record_size() const {
  uint16_t n = 0;
  for (const auto& f : fields) n += Width(f);
  return n;
}

std::string SyntheticTable::Build() const {
  const uint16_t rs = record_size();
  const uint32_t bs = block_size();
  const uint32_t cap = per_block ? per_block : (bs - 6) / rs;
  const uint64_t nblocks = record_count == 0 ? 0 : (record_count + cap - 1) / cap;
  std::vector<uint16_t> order = chain;
  if (order.empty()) {
    for (uint64_t b = 1; b <= nblocks; ++b) order.push_back(static_cast<uint16_t>(b));
  }
  uint64_t file_blocks = nblocks;
  for (uint16_t b : order) file_blocks = std::max<uint64_t>(file_blocks, b);
  const size_t n = fields.size();
  const bool ext = version >= 5;
  const size_t slot = version >= 0x0C ? 261 : 79;

  std::string h(kFullHeaderSize, '\0');
  U16(h, 0x00, rs);
  U16(h, 0x02, kFullHeaderSize);
  h[0x04] = static_cast<char>(file_type);
  h[0x05] = static_cast<char>(block_size_code);
  U32(h, 0x06, static_cast<uint32_t>(record_count));
  U16(h, 0x0A, static_cast<uint16_t>(order.size()));
  U16(h, 0x0C, static_cast<uint16_t>(file_blocks));
  U16(h, 0x0E, order.empty() ? 0 : order.front());
  U16(h, 0x10, order.empty() ? 0 : order.back());
  U16(h, 0x21, static_cast<uint16_t>(n));
  U16(h, 0x23, key_fields);
  U32(h, 0x25, ext ? 0xFF00FF00u : 0);
  h[0x39] = static_cast<char>(version);
  U16(h, 0x3A, static_cast<uint16_t>(file_blocks));
  U16(h, 0x3E, 0x0F1F);
  U16(h, 0x56, ext ? 0x20 : 0);
  size_t pos = ext ? 0x78 : 0x58;
  for (const auto& f : fields) {
    h[pos++] = static_cast<char>(f.type);
    h[pos++] = static_cast<char>(f.size);
  }
  pos += 4 + 4 * n;
  std::memcpy(&h[pos], "synthetic.db", 12);
  pos += slot;
  for (const auto& f : fields) {
    std::memcpy(&h[pos], f.name.data(), f.name.size());
    pos += f.name.size() + 1;
  }
  if (ext) {
    U16(h, 0x58, static_cast<uint16_t>(0x0100 | version));
    U16(h, 0x5A, static_cast<uint16_t>(0x0100 | version));
    U16(h, 0x64, static_cast<uint16_t>(n + 1));
    U16(h, 0x66, static_cast<uint16_t>(pos - 0x58));
    for (size_t i = 0; i < n; ++i, pos += 2) U16(h, pos, static_cast<uint16_t>(i + 1));
    U16(h, 0x6A, code_page);
    U16(h, 0x6C, 0x0101);
    U16(h, 0x6E, static_cast<uint16_t>(pos - 0x58));
    std::memcpy(&h[pos], sort_order_name.data(), sort_order_name.size());
    pos += sort_order_name.size() + 1;
    U16(h, 0x51, static_cast<uint16_t>(pos));
  }

  if (compact_header && !ext) {
    h.resize(pos);
    U16(h, 0x02, static_cast<uint16_t>(pos));
  }
  const size_t header_size = h.size();
  std::string file = h;
  file.resize(header_size + file_blocks * bs, '\0');
  uint64_t next_record = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint16_t b = order[k];
    const size_t off = header_size + size_t{b - 1u} * bs;
    const uint64_t count = std::min<uint64_t>(cap, record_count - next_record);  // 0: empty block
    U16(file, off, k + 1 < order.size() ? order[k + 1] : 0);
    U16(file, off + 2, k > 0 ? order[k - 1] : 0);
    U16(file, off + 4, static_cast<uint16_t>(static_cast<int16_t>((count - 1) * rs)));
    for (uint64_t r = 0; r < count; ++r) {
      if (fill) fill(next_record + r, &file[off + 6 + r * rs]);
    }
    next_record += count;
  }
  return file;
}

}  // namespace testing_support
