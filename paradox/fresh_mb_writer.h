// Writing a .MB from scratch, front to back: small values share
// sub-allocated blocks, larger ones get a block run each, every value keeps
// the modification number its record's descriptor names. No space is
// listed free: what a failed value leaves is marked as a free run, which a
// reader steps over. Memory holds one block and a piece of a value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paradox/blob_file.h"
#include "paradox/file.h"
#include "paradox/status.h"
#include "paradox/value_source.h"

namespace paradox {

class FreshMbWriter {
 public:
  // `file` is the new, empty .MB (under a protected table's layer, the
  // layer); nullptr lays the values out without writing or reading them
  // (`produce` is not called), to learn where each would go.
  explicit FreshMbWriter(File* file) : file_(file) {}

  // Places one value of `length` (> 0) bytes with modification number
  // `mod`, whose bytes `produce` hands to the sink it is given, in order;
  // sets `*offset_index` to where the value now is. When `produce` fails
  // the value takes no space any reader would see, and its error is
  // returned: the caller decides what the record keeps instead.
  Status Add(uint32_t length, uint16_t mod, const std::function<Status(const ValueSink&)>& produce,
             uint32_t* offset_index);
  // Writes the open block and the header block, its counter `counter`.
  Status Finish(uint16_t counter);

  uint64_t size() const { return end_; }

 private:
  Status FlushSmallBlock();
  Status Write(uint64_t at, std::string_view bytes) {
    return file_ != nullptr ? file_->WriteAt(at, bytes) : Status::OK();
  }

  File* file_;
  uint64_t end_ = kMbBlockSize;  // after the header block
  // The sub-allocated block being filled, at small_at_ (0: none).
  std::string small_;
  uint64_t small_at_ = 0;
  uint32_t next_chunk_ = 0;
  int next_slot_ = -1;
};

}  // namespace paradox
