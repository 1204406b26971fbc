// Reading BLOB values out of a .MB file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "paradox/status.h"
#include "paradox/value_source.h"

namespace paradox {

class File;

// The 10-byte descriptor at the end of a BLOB field.
struct BlobDescriptor {
  uint32_t offset_index = 0;  // MB block offset with the slot index in the low byte
  uint32_t length = 0;
  uint16_t mod = 0;

  uint32_t block_offset() const { return offset_index & 0xFFFFFF00u; }
  uint8_t index() const { return static_cast<uint8_t>(offset_index & 0xFF); }
  bool in_leader() const { return offset_index == 0; }
};

// Parses the descriptor at the end of a BLOB field's `width` bytes.
BlobDescriptor ParseBlobDescriptor(const char* field, uint32_t width);

constexpr uint32_t kMbBlockSize = 4096;
constexpr uint8_t kMbHeaderBlock = 0;
constexpr uint8_t kMbSingleBlob = 2;
constexpr uint8_t kMbSubAllocated = 3;
constexpr uint8_t kMbFreeRun = 4;
constexpr uint32_t kMbSlotTable = 0x0C;     // in a type-3 block
constexpr uint32_t kMbSlotCount = 64;
constexpr uint32_t kMbSingleBlobData = 9;   // data offset in a type-2 block

class BlobFile {
 public:
  // `name` is the file name used in messages ("CUSTOMER.MB").
  BlobFile(std::unique_ptr<File> file, uint64_t size, std::string name);
  ~BlobFile();

  const std::string& name() const { return name_; }
  uint64_t size() const { return size_; }
  File* file() const { return file_.get(); }

  // Reads the value a non-inline descriptor points to. Checks block type,
  // bounds, length and modification number; any mismatch is Corruption.
  Status Read(const BlobDescriptor& d, std::string* out) const;
  // The same value handed to `sink` in pieces of at most kValuePiece bytes,
  // once every check has passed.
  Status ReadTo(const BlobDescriptor& d, const ValueSink& sink) const;
  // Up to `n` bytes of that value from byte `offset` on (fewer at its end,
  // none past it), after the same checks.
  Status ReadRange(const BlobDescriptor& d, uint64_t offset, size_t n, std::string* out) const;
  // The checks Read makes before it reads the value itself: block type,
  // bounds, length and modification number.
  Status Check(const BlobDescriptor& d) const {
    uint64_t data_offset = 0;
    return Locate(d, &data_offset);
  }

 private:
  // Where the value a descriptor points to starts in the file, after the
  // checks Read describes; its length is d.length.
  Status Locate(const BlobDescriptor& d, uint64_t* data_offset) const;

  std::unique_ptr<File> file_;
  uint64_t size_;
  std::string name_;
};

}  // namespace paradox
