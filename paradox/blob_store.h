// Writing BLOB values into a .MB file.
//
// New data goes into room the header lists as free (taking it off the list
// in the same all-or-nothing step) or to the end of the file. Freed space is
// marked free in its block and listed in the header, again in one step, so
// the list never names space in use and its amounts stay exact.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "paradox/blob_file.h"
#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

class BlobStore {
 public:
  // `file` is the .MB at `mb_path` opened for writing, `size` its length.
  // Changes to existing blocks are journaled next to `db_path`.
  BlobStore(FileSystem* fs, std::string db_path, std::string mb_path, File* file, uint64_t size);

  // Reads the header block. Call once before anything else.
  Status Load();

  // Places `data` (non-empty) as a new value: a slot of a sub-allocated
  // block for small values, a block run for large ones. Returns the
  // record's descriptor. Nothing is written before Commit.
  Status Append(const std::string& data, BlobDescriptor* d);

  // Frees the space of a value the records no longer use. Values that do
  // not look exactly like the descriptor says are left alone (leaked).
  Status Free(const BlobDescriptor& d);

  // Makes the appended data, the freed space and the header (counter and
  // free list) durable, all or nothing: the journal also holds the old
  // length, so an interrupted commit leaves no partial blocks at the end.
  Status Commit();
  // True after a failed Commit whose rollback failed too (see WriteBatch).
  bool needs_reopen() const { return needs_reopen_; }

  uint64_t size() const { return size_; }

 private:
  Status ReadBlock(uint64_t off, size_t n, std::string* out);
  bool PlaceInListedBlock(const std::string& data, uint16_t mod, BlobDescriptor* d, Status* s);
  bool PlaceInListedRun(const std::string& data, uint16_t mod, BlobDescriptor* d, Status* s);

  FileSystem* fs_;
  std::string db_path_, mb_path_;
  File* file_;
  uint64_t size_;
  std::string header_;
  // offset -> new bytes of blocks, existing ones and those past the old end
  std::map<uint64_t, std::string> changed_;
  bool needs_reopen_ = false;
};

// The field bytes of a BLOB value: leader (copied from the data, after the
// graphic header of graphic and OLE values that carry one) and descriptor.
std::string EncodeBlobField(const Field& field, const std::string& data, const BlobDescriptor& d);

// True when the value lives in the leader alone (never for graphic or OLE).
bool FitsInLeader(const Field& field, const std::string& data);

}  // namespace paradox
