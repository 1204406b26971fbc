// The BLOB values of salvaged records. Each one that still reads whole is
// moved, byte for byte, into a fresh .MB (fresh_mb_writer.h); one whose
// .MB data is gone or damaged keeps what its record's leader holds (a
// memo's first bytes), or becomes empty where a leader cannot hold a value
// (graphic, OLE). Values of the old .MB that no salvaged record points at
// are written out as files, so that a lost picture can be found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paradox/blob_file.h"
#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/fresh_mb_writer.h"
#include "paradox/status.h"

namespace paradox {

// A value that could not be kept whole.
struct ValueLoss {
  bool aside = false;     // a record of the side table, else of the repaired table
  uint64_t record = 0;    // 1-based, in the table it went to
  std::string field;      // UTF-8 name
  uint64_t length = 0;    // the whole value's length
  uint64_t kept = 0;      // bytes kept (0: the value is gone)
  std::string reason;
};

struct ValueCounts {
  uint64_t kept = 0;       // whole, in the record or moved
  uint64_t shortened = 0;  // the leader's bytes kept
  uint64_t lost = 0;       // nothing kept
  std::vector<ValueLoss> losses;  // the first kListedLosses
  static constexpr size_t kListedLosses = 1000;
};

class ValueSalvage {
 public:
  // `mb` is the old .MB, or null when it is missing or cannot be read
  // (`mb_problem` says why).
  ValueSalvage(const std::vector<Field>& fields, const BlobFile* mb, std::string mb_problem);

  bool has_blob_fields() const { return !blob_fields_.empty(); }

  // Counts the values of record `number` as a move would keep them,
  // judging the .MB's data by the block headers alone, and marks the .MB
  // space they use.
  void Plan(std::string_view record, bool aside, uint64_t number, ValueCounts* counts);
  // Moves the values of `record` into `writer` (which may only lay them
  // out), rewriting their descriptors, or keeps what the record holds of
  // a value that does not read.
  Status Move(std::string* record, bool aside, uint64_t number, FreshMbWriter* writer,
              ValueCounts* counts);
  // The highest modification number a moved value carries.
  uint16_t max_mod() const { return max_mod_; }

  // Writes each value of the old .MB that no planned record uses into a
  // file of `folder` (created on the first), named by its offset
  // ("40960.bmp", "8192-63.txt"): .bmp for a picture, .txt for text, .bin
  // otherwise. `written` gets the files' names.
  Status WriteUnreferenced(FileSystem* fs, const std::string& folder, std::vector<std::string>* written);

 private:
  void Mark(uint32_t offset_index);
  bool Marked(uint64_t block_offset, uint32_t bit) const;
  // Keeps the leader's bytes of the value of field `f` in `raw` (the
  // field's bytes), or empties the field; counts and notes it.
  void KeepLeader(const Field& f, char* raw, const BlobDescriptor& d, bool aside, uint64_t number,
                  const std::string& reason, ValueCounts* counts);

  const std::vector<Field>& fields_;
  std::vector<int> blob_fields_;
  const BlobFile* mb_;
  std::string mb_problem_;
  std::vector<uint64_t> used_;  // by .MB block: bit 0 a run, bit i slot i
  uint16_t max_mod_ = 0;
};

}  // namespace paradox
