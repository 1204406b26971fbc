#include "paradox/record_salvage.h"

#include <algorithm>

#include "paradox/coding.h"
#include "paradox/value_codec.h"

namespace paradox {

RecordSalvage::RecordSalvage(const File& db, uint64_t db_size, const TableHeader& header,
                             const std::vector<Field>& fields)
    : db_(db), db_size_(db_size), h_(header), fields_(fields) {}

int64_t RecordSalvage::ClaimedCount(const char* head) const {
  const int32_t rs = h_.record_size;
  const int16_t add = GetS16LE(head + 4);
  if (add == -rs) return 0;
  if (add < 0 || add % rs != 0 || add / rs + 1 > static_cast<int32_t>(capacity_)) return -1;
  return add / rs + 1;
}

bool RecordSalvage::Decodes(const char* record) const {
  for (const Field& f : fields_) {
    ValueView v;
    if (!DecodeField(f, std::string_view(record + f.offset, f.width), &v).ok()) return false;
  }
  return true;
}

Status RecordSalvage::Map() {
  const uint32_t bs = h_.block_size();
  if (h_.record_size == 0 || bs <= 6 || h_.record_size > bs - 6)
    return Status::Corruption("Unusable record or block size");
  capacity_ = (bs - 6) / h_.record_size;
  // Every block whose header lies in the file counts, whatever the header's
  // block count says: that count may be what is damaged.
  const uint64_t body = db_size_ > h_.header_size ? db_size_ - h_.header_size : 0;
  file_blocks_ = static_cast<uint32_t>(std::min<uint64_t>(0xFFFF, body / bs + (body % bs >= 6 ? 1 : 0)));
  std::vector<char> seen(size_t{file_blocks_} + 1, 0);  // 1 chain, 2 free
  char head[6];
  chain_.clear();
  orphans_.clear();
  for (uint32_t b = h_.first_block; b != 0;) {
    if (b > file_blocks_) {
      chain_break_ = "the chain leads to block " + std::to_string(b) + ", past the end of the file";
      chain_past_end_ = true;
      break;
    }
    if (seen[b]) {
      chain_break_ = "the chain loops back to block " + std::to_string(b);
      break;
    }
    Status s = db_.ReadAt(h_.block_offset(b), sizeof head, head);
    if (!s.ok()) return s;
    if (ClaimedCount(head) < 0) {
      chain_break_ = "block " + std::to_string(b) + " has an impossible record count";
      break;
    }
    seen[b] = 1;
    chain_.push_back(b);
    b = GetU16LE(head);
  }
  for (uint32_t f = h_.first_free_block; f != 0 && f <= file_blocks_ && !seen[f];) {
    Status s = db_.ReadAt(h_.block_offset(f), sizeof head, head);
    if (!s.ok()) return s;
    // A listed block that claims records is not taken as deleted: an
    // orphan it stays, and its records are looked at.
    if (ClaimedCount(head) != 0) break;
    seen[f] = 2;
    ++free_blocks_;
    f = GetU16LE(head);
  }
  for (uint32_t b = 1; b <= file_blocks_; ++b)
    if (!seen[b]) orphans_.push_back(b);
  return Status::OK();
}

Status RecordSalvage::Visit(RecordOrigin which,
                            const std::function<Status(const SalvagedRecord&)>& visit,
                            const std::function<Status()>& block_done) {
  const uint32_t bs = h_.block_size();
  const uint32_t rs = h_.record_size;
  std::string block;
  for (uint32_t b : which == RecordOrigin::kChain ? chain_ : orphans_) {
    const uint64_t off = h_.block_offset(b);
    const uint64_t have = std::min<uint64_t>(bs, db_size_ - off);
    block.assign(bs, '\0');
    Status s = db_.ReadAt(off, static_cast<size_t>(have), block.data());
    if (!s.ok()) return s;
    // A block of zeros was never written: nothing was there to lose.
    if (which == RecordOrigin::kOrphan &&
        std::all_of(block.begin(), block.end(), [](char c) { return c == 0; }))
      continue;
    const int64_t claimed = ClaimedCount(block.data());
    // A block whose count cannot be believed is looked at slot by slot:
    // what is not all zeros and decodes is kept, in doubt.
    const bool believed = claimed >= 0;
    const uint32_t slots = believed ? static_cast<uint32_t>(claimed) : capacity_;
    const uint32_t whole = static_cast<uint32_t>(have < 6 ? 0 : (have - 6) / rs);
    if (believed && slots > whole)
      lost_.push_back({b, slots - whole, "cut short by the end of the file"});
    for (uint32_t i = 0; i < std::min(slots, whole); ++i) {
      const char* rec = block.data() + 6 + size_t{i} * rs;
      if (!believed && std::all_of(rec, rec + rs, [](char c) { return c == 0; })) continue;
      const bool decodes = Decodes(rec);
      if (!believed && !decodes) continue;
      SalvagedRecord r;
      r.bytes = rec;
      r.origin = which;
      r.block = b;
      r.doubtful = !believed || !decodes;
      s = visit(r);
      if (!s.ok()) return s;
    }
    if (block_done) {
      s = block_done();
      if (!s.ok()) return s;
    }
  }
  return Status::OK();
}

}  // namespace paradox
