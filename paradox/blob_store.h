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
#include "paradox/value_source.h"

namespace paradox {

class WriteBatch;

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
  // Places a value too large to hold (more than kValuePiece bytes) as a
  // block run in new space at the end of the file, read from `value` a
  // piece at a time during Commit (it must live until then). New space
  // needs no copy in the journal: rolling back cuts the file to its old
  // length. Streamed values go after every other value of the change.
  Status AppendStreamed(const ValueSource& value, BlobDescriptor* d);

  // Frees the space of a value the records no longer use. Values that do
  // not look exactly like the descriptor says are left alone (leaked).
  Status Free(const BlobDescriptor& d);

  // Makes the appended data, the freed space and the header (counter and
  // free list) durable, all or nothing: the journal also holds the old
  // length, so an interrupted commit leaves no partial blocks at the end.
  Status Commit();
  // The same changes queued into `batch` instead, to go with the record
  // that points at the new data (and away from the freed space).
  void QueueInto(WriteBatch* batch);
  // True after a failed Commit whose rollback failed too (see WriteBatch).
  bool needs_reopen() const { return needs_reopen_; }

  uint64_t size() const { return size_; }

 private:
  Status ReadBlock(uint64_t off, size_t n, std::string* out);
  bool PlaceInListedBlock(const std::string& data, uint16_t mod, BlobDescriptor* d, Status* s);
  bool PlaceInListedRun(const std::string& data, uint16_t mod, BlobDescriptor* d, Status* s);
  // The next modification number, taken from the header's counter.
  Status TakeModNumber(uint16_t* mod);

  struct StreamedRun {
    uint64_t offset;
    uint64_t blocks;
    uint32_t length;
    uint16_t mod;
    const ValueSource* value;
  };

  FileSystem* fs_;
  std::string db_path_, mb_path_;
  File* file_;
  uint64_t size_;
  std::string header_;
  // offset -> new bytes of blocks, existing ones and those past the old end
  std::map<uint64_t, std::string> changed_;
  std::vector<StreamedRun> streamed_;  // at the end of the file, after changed_
  bool needs_reopen_ = false;
};

// The field bytes of a BLOB value: leader (copied from the data, after the
// graphic header of graphic and OLE values that carry one) and descriptor.
// `start` holds the value's first bytes (all of them, or at least the
// leader's and a graphic header's), `length` is its whole length.
std::string EncodeBlobField(const Field& field, std::string_view start, uint64_t length,
                            const BlobDescriptor& d);

// True when a value of `length` bytes lives in the leader alone (never for
// graphic or OLE).
bool FitsInLeader(const Field& field, uint64_t length);

}  // namespace paradox
