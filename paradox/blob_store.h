// Writing BLOB values into a .MB file. New data always goes to the end of
// the file (never into space the header lists as free); freed space is
// listed in the header only after it was marked free in its block.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paradox/blob_file.h"
#include "paradox/field.h"
#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

class BlobStore {
 public:
  // `file` is the .MB opened for writing, `size` its current length.
  BlobStore(File* file, uint64_t size) : file_(file), size_(size) {}

  // Reads the header block. Call once before anything else.
  Status Load();

  // Appends `data` (non-empty) as a new value: a sub-allocated block for
  // small values, a block run for large ones. The header's counter is raised
  // in memory; Flush writes it. Returns the record's descriptor.
  Status Append(const std::string& data, BlobDescriptor* d);

  // Writes the header block and syncs the file: the appended data is durable
  // and the counter covers its modification numbers.
  Status Flush();

  // Frees the space of a value the records no longer use. Values that do
  // not look exactly like the descriptor says are left alone (leaked).
  // The changes are only collected; CommitFrees writes them together with
  // the header, all or nothing, so listed amounts stay exact.
  Status Free(const BlobDescriptor& d);
  Status CommitFrees(FileSystem* fs, const std::string& db_path, const std::string& mb_path);

  uint64_t size() const { return size_; }

 private:
  Status WriteHeader();

  Status ReadBlock(uint64_t off, size_t n, std::string* out);

  File* file_;
  uint64_t size_;
  std::string header_;
  std::map<uint64_t, std::string> changed_;  // offset -> new bytes of freed blocks' heads
};

// The field bytes of a BLOB value: leader (copied from the data, after the
// 8-byte prefix for graphic and OLE values) and descriptor.
std::string EncodeBlobField(const Field& field, const std::string& data, const BlobDescriptor& d);

// True when the value lives in the leader alone (never for graphic or OLE).
bool FitsInLeader(const Field& field, const std::string& data);

}  // namespace paradox
