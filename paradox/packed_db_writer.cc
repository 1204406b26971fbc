/*
 * Packs fixed-size records into one block buffer and writes each block when the next record, or
 * Finish, shows what its link to the following block must be. The header is built from the running
 * counts, so Finish comes after the last Append, once.
 */
#include "paradox/packed_db_writer.h"

#include "paradox/coding.h"

namespace paradox {

// Each block starts with 6 bytes of links and fill: 4096-byte blocks and 100-byte records give
// 4090 / 100 = 40 records. `header` is kept by reference and must outlive the writer.
PackedDbWriter::PackedDbWriter(File* file, const TableHeader& header, bool keyed, uint32_t key_size)
    : file_(file), h_(header), keyed_(keyed), key_size_(key_size),
      capacity_((header.block_size() - 6) / header.record_size) {}

Status PackedDbWriter::Append(std::string_view record) {
  if (record.size() != h_.record_size) return Status::InvalidArgument("Record of the wrong size");
  // blocks_ counts written blocks, so at 0xFFFE the full buffer is block 65535, the last number 16
  // bits can hold.
  if (blocks_ >= 0xFFFE && in_block_ == capacity_)
    return Status::NotSupported("The records do not fit the 65535 blocks a table can have");
  // A full block goes out once the next record shows it is not the last.
  if (in_block_ == capacity_) {
    Status s = FlushBlock(false);
    if (!s.ok()) return s;
  }
  if (in_block_ == 0) {
    // Zeroed so that a partly filled last block carries no records of the one before.
    block_.assign(h_.block_size(), '\0');
    leaves_.push_back({std::string(record.substr(0, key_size_)), blocks_ + 1, 0});
  }
  block_.replace(6 + size_t{in_block_} * h_.record_size, record.size(), record);
  ++in_block_;
  ++records_;
  ++leaves_.back().count;
  return Status::OK();
}

Status PackedDbWriter::FlushBlock(bool last) {
  const uint32_t n = ++blocks_;
  char* p = block_.data();
  PutU16LE(p, static_cast<uint16_t>(last ? 0 : n + 1));
  PutU16LE(p + 2, static_cast<uint16_t>(n - 1));
  // The offset of the last record, not a count: 3 records of 100 bytes store 200.
  PutS16LE(p + 4, static_cast<int16_t>((in_block_ - 1) * h_.record_size));
  in_block_ = 0;
  return file_->WriteAt(h_.block_offset(n), block_);
}

Status PackedDbWriter::Finish(File* header_file) {
  // Append flushes just before adding a record, so the buffer is empty here only for a table
  // without records, which gets no block at all.
  if (in_block_ > 0) {
    Status s = FlushBlock(true);
    if (!s.ok()) return s;
  }
  return header_file->WriteAt(0, PackedHeader(h_, keyed_, records_, blocks_));
}

std::string PackedHeader(const TableHeader& h, bool keyed, uint64_t records, uint32_t blocks) {
  std::string raw = h.raw.substr(0, h.header_size);
  char* p = raw.data();
  PutU8(p + hdr::kFileType, keyed ? 0 : 2);
  if (!keyed) PutU16LE(p + hdr::kKeyFields, 0);
  PutU32LE(p + hdr::kNumRecords, static_cast<uint32_t>(records));
  PutU16LE(p + hdr::kBlocksInUse, static_cast<uint16_t>(blocks));
  PutU16LE(p + hdr::kFileBlocks, static_cast<uint16_t>(blocks));
  PutU16LE(p + hdr::kMaxBlocks, static_cast<uint16_t>(blocks));
  PutU16LE(p + hdr::kFirstBlock, static_cast<uint16_t>(blocks > 0 ? 1 : 0));
  PutU16LE(p + hdr::kLastBlock, static_cast<uint16_t>(blocks));
  PutU16LE(p + hdr::kFirstFreeBlock, 0);
  return raw;
}

}  // namespace paradox
