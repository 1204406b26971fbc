/*
 * Turns a field update into a value that is borrowed from the caller's string, read whole from a
 * small source, or left in its source with 256 bytes at hand. IsStoredValue compares such a value
 * with what a record holds, piece by piece, so a large one is never joined up in memory.
 */
#include "paradox/new_blob_value.h"

#include <algorithm>
#include <cstring>

#include "paradox/blob_file.h"
#include "paradox/graphic_header.h"

namespace paradox {

namespace {

// A leader is at most 245 bytes (a field of 255), after a graphic header.
constexpr size_t kStartBytes = 256;

}  // namespace

Status NewBlobValue::From(const FieldUpdate& u, NewBlobValue* out) {
  *out = NewBlobValue();
  out->field_ = u.field;
  if (u.source == nullptr) {
    // Borrowed, not copied: the update must outlive `out`.
    out->bytes_ = &u.bytes;
    return Status::OK();
  }
  const uint64_t size = u.source->size();
  if (size > kValuePiece) {
    out->source_ = u.source;
    out->held_.resize(kStartBytes);
  } else {
    out->held_.resize(static_cast<size_t>(size));
  }
  return u.source->ReadAt(0, out->held_.size(), out->held_.data());
}

bool IsStoredValue(const Table& table, std::string_view record, const NewBlobValue& v) {
  const Field& f = table.fields()[v.field()];
  const BlobDescriptor d = ParseBlobDescriptor(record.data() + f.offset, f.width);
  // Unequal lengths need no read; equal ones keep `at` within v.bytes() for the substr below.
  if (d.length != v.size()) return false;
  uint64_t at = 0;
  std::string read;
  const Status s = table.ReadBlobTo(record, v.field(), [&](std::string_view piece) {
    std::string_view ours;
    if (v.streamed() == nullptr) {
      ours = std::string_view(v.bytes()).substr(static_cast<size_t>(at), piece.size());
    } else {
      read.resize(piece.size());
      Status r = v.streamed()->ReadAt(at, piece.size(), read.data());
      if (!r.ok()) return r;
      ours = read;
    }
    at += piece.size();
    // A mismatch travels as an error status, so it ends in false just as a failed read does.
    return ours == piece ? Status::OK() : Status::InvalidArgument("a different value");
  });
  return s.ok() && at == v.size();
}

}  // namespace paradox
