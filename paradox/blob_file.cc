/*
 * Finds and reads BLOB values in a .MB file from the descriptors stored in table records. Read,
 * ReadTo and ReadRange first call Locate, which checks the descriptor against the block on disk
 * and gives the value's file offset; they differ only in how much they read and where it goes. A
 * value either has a block run to itself or shares a block with others through a slot table, and
 * the descriptor's low byte tells which.
 */
#include "paradox/blob_file.h"

#include <algorithm>
#include <cstring>

#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/read_window_file.h"

namespace paradox {

namespace {

// The length and modification number stored with a value must be the ones
// its record names.
Status CheckAgainstRecord(const std::string& where, uint32_t length, uint16_t mod,
                          const BlobDescriptor& d) {
  if (length != d.length) {
    return Status::Corruption(where + " holds " + std::to_string(length) +
                              " bytes, the record expects " + std::to_string(d.length));
  }
  if (mod != d.mod) {
    return Status::Corruption(where + " has modification number " + std::to_string(mod) +
                              ", the record expects " + std::to_string(d.mod));
  }
  return Status::OK();
}

}  // namespace

BlobDescriptor ParseBlobDescriptor(const char* field, uint32_t width) {
  // The descriptor fills the last 10 bytes of the field, so `width` must be at least 10. With a
  // width of 20 it starts at byte 10.
  const char* d = field + width - 10;
  BlobDescriptor b;
  b.offset_index = GetU32LE(d);
  b.length = GetU32LE(d + 4);
  b.mod = GetU16LE(d + 8);
  return b;
}

// A scan reads the values of a block one after another, and the blocks
// close to file order: the file is read a block at a time, or in windows of
// 128 KiB once reads move on to nearby blocks.
BlobFile::BlobFile(std::unique_ptr<File> file, uint64_t size, std::string name)
    : file_(std::make_unique<ReadWindowFile>(std::move(file), kMbBlockSize, 128 * 1024)),
      size_(size),
      name_(std::move(name)) {}

BlobFile::~BlobFile() = default;

Status BlobFile::Read(const BlobDescriptor& d, std::string* out) const {
  uint64_t at = 0;
  Status s = Locate(d, &at);
  if (!s.ok()) return s;
  out->resize(d.length);
  return file_->ReadAt(at, d.length, out->data());
}

Status BlobFile::ReadTo(const BlobDescriptor& d, const ValueSink& sink) const {
  uint64_t at = 0;
  Status s = Locate(d, &at);
  if (!s.ok()) return s;
  std::string piece;
  // One buffer is reused for all pieces, so a sink must copy what it wants to keep. A sink's error
  // stops the reading and is returned; an empty value never calls the sink.
  for (uint64_t done = 0; done < d.length; done += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kValuePiece, d.length - done)));
    s = file_->ReadAt(at + done, piece.size(), piece.data());
    if (s.ok()) s = sink(piece);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

Status BlobFile::ReadRange(const BlobDescriptor& d, uint64_t offset, size_t n, std::string* out) const {
  out->clear();
  uint64_t at = 0;
  Status s = Locate(d, &at);
  // An offset at or past the end is not an error: the status is OK and `out` stays empty. The test
  // also keeps the subtraction below from wrapping around.
  if (!s.ok() || offset >= d.length) return s;
  out->resize(static_cast<size_t>(std::min<uint64_t>(n, d.length - offset)));
  s = file_->ReadAt(at + offset, out->size(), out->data());
  if (!s.ok()) out->clear();
  return s;
}

Status BlobFile::Locate(const BlobDescriptor& d, uint64_t* data_offset) const {
  const uint64_t off = d.block_offset();
  // Built only for a message: a scan reads a million values.
  auto where = [&] { return name_ + ": BLOB at offset " + std::to_string(off); };
  // Offset 0 is refused, so a descriptor with in_leader() true must not be passed here. A whole
  // block must fit in the file, which covers the header and slot reads that follow. The sum is
  // 64-bit and cannot wrap.
  if (off == 0 || off + kMbBlockSize > size_) {
    return Status::Corruption(where() + " lies outside the file (" + std::to_string(size_) +
                              " bytes)");
  }
  // Index 0xFF means the value has its own block run; 0 to 63 are slots in a shared block.
  if (d.index() != 0xFF && d.index() >= kMbSlotCount) {
    return Status::Corruption(where() + " names slot " + std::to_string(d.index()) +
                              ", but a block has only 64");
  }
  // Small reads: the window holds the block, so they cost no system call.
  char head[kMbSingleBlobData];
  Status s = file_->ReadAt(off, sizeof head, head);
  if (!s.ok()) return s;
  if (d.index() == 0xFF) {
    if (GetU8(head) != kMbSingleBlob) {
      return Status::Corruption(where() + " is not a BLOB block (type " +
                                std::to_string(GetU8(head)) + ")");
    }
    const uint64_t blocks = GetU16LE(head + 1);
    const uint32_t length = GetU32LE(head + 3);
    const uint16_t mod = GetU16LE(head + 7);
    // Called only on a mismatch, so it returns an error here and the message text is not built for
    // good values.
    if (length != d.length || mod != d.mod) return CheckAgainstRecord(where(), length, mod, d);
    // The 9 header bytes count against the run: a value of 5000 bytes needs 5009, so two blocks
    // (8192) hold it and one does not. The second test covers a run that the file cuts short.
    if (uint64_t{length} + kMbSingleBlobData > blocks * kMbBlockSize ||
        off + kMbSingleBlobData + length > size_) {
      return Status::Corruption(where() + " runs past the end of its block or of the file");
    }
    *data_offset = off + kMbSingleBlobData;
    return Status::OK();
  }

  if (GetU8(head) != kMbSubAllocated) {
    return Status::Corruption(where() + " is not a sub-allocated BLOB block (type " +
                              std::to_string(GetU8(head)) + ")");
  }
  char slot[5];
  // Slots are 5 bytes each from offset 12, so slot 2 is read at byte 22 of the block.
  s = file_->ReadAt(off + kMbSlotTable + 5 * d.index(), sizeof slot, slot);
  if (!s.ok()) return s;
  const uint32_t start = uint32_t{GetU8(slot)} * 16;
  const uint32_t chunks = GetU8(slot + 1);
  const uint16_t mod = GetU16LE(slot + 2);
  const uint32_t last = GetU8(slot + 4);
  auto slot_where = [&] { return where() + " slot " + std::to_string(d.index()); };
  if (start == 0) return Status::Corruption(slot_where() + " is free, but the record uses it");
  if (chunks == 0 || last == 0 || last > 16) {
    return Status::Corruption(slot_where() + " has an impossible size");
  }
  // Sizes are kept in 16-byte chunks plus the bytes used in the last one: start byte 21, 3 chunks
  // and last 5 mean offset 336 and length 2 * 16 + 5 = 37. The check above keeps chunks at 1 or
  // more, so the subtraction cannot wrap.
  const uint32_t length = (chunks - 1) * 16 + last;
  if (length != d.length || mod != d.mod) return CheckAgainstRecord(slot_where(), length, mod, d);
  if (start + length > kMbBlockSize) {
    return Status::Corruption(slot_where() + " runs past the end of its block");
  }
  *data_offset = off + start;
  return Status::OK();
}

}  // namespace paradox
