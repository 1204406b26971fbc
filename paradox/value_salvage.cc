/*
 * Rescues BLOB values while a table's records are rebuilt. Plan and Move both parse each BLOB
 * descriptor and check it against the old .MB, but Plan only counts and sets bits in used_, while
 * Move rewrites the record's own bytes; KeepLeader is their shared path for a value that fails.
 * WriteUnreferenced walks the old .MB block by block and saves values that have no bit in used_.
 * Move sets no bits, so a record must go through Plan before WriteUnreferenced runs, or its values
 * are written out as lost ones.
 */
#include "paradox/value_salvage.h"

#include <algorithm>
#include <memory>

#include "paradox/blob_store.h"
#include "paradox/coding.h"
#include "paradox/graphic_header.h"
#include "paradox/mb_layout.h"

namespace paradox {

ValueSalvage::ValueSalvage(const std::vector<Field>& fields, const BlobFile* mb, std::string mb_problem)
    : fields_(fields), mb_(mb), mb_problem_(std::move(mb_problem)) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (IsBlobType(fields[i].type)) blob_fields_.push_back(static_cast<int>(i));
  // One 64-bit word per .MB block, up to the 4 GiB that a 32-bit offset can reach; the extra word
  // covers a partial last block. Without an .MB the map stays empty and the bounds checks in Mark
  // and Marked ignore it.
  if (mb_ != nullptr) used_.assign(static_cast<size_t>(std::min<uint64_t>(mb_->size(), uint64_t{1} << 32) / kMbBlockSize) + 1, 0);
}

void ValueSalvage::Mark(uint32_t offset_index) {
  // The low byte is an index and the rest the block's offset: 0x203F gives block 2, bit 63, and
  // 0xA0FF gives block 10, bit 0, since index 0xFF means the value has a run of its own.
  const size_t block = (offset_index & 0xFFFFFF00u) / kMbBlockSize;
  const uint32_t index = offset_index & 0xFF;
  if (block < used_.size()) used_[block] |= uint64_t{1} << (index == 0xFF ? 0 : index % 64);
}

bool ValueSalvage::Marked(uint64_t block_offset, uint32_t bit) const {
  const size_t block = static_cast<size_t>(block_offset / kMbBlockSize);
  return block < used_.size() && (used_[block] >> bit & 1) != 0;
}

void ValueSalvage::KeepLeader(const Field& f, char* raw, const BlobDescriptor& d, bool aside,
                              uint64_t number, const std::string& reason, ValueCounts* counts) {
  const uint32_t leader = f.leader_size();
  const uint64_t kept = std::min<uint64_t>(leader, d.length);
  ValueLoss loss{aside, number, f.name, d.length, 0, reason};
  if (kept > 0 && FitsInLeader(f, kept)) {
    // The descriptor behind the leader gets offset 0, the shortened length and modification number
    // 0, so it no longer points into the .MB. With a 240-byte leader, a 5000-byte value that
    // passes FitsInLeader keeps 240 bytes.
    PutU32LE(raw + leader, 0);
    PutU32LE(raw + leader + 4, static_cast<uint32_t>(kept));
    PutU16LE(raw + leader + 8, 0);
    loss.kept = kept;
    ++counts->shortened;
  } else {
    // An all-zero field decodes as NULL for every type.
    std::fill(raw, raw + f.width, '\0');
    ++counts->lost;
  }
  // Only the list is capped; the counters go on past kListedLosses.
  if (counts->losses.size() < ValueCounts::kListedLosses) counts->losses.push_back(std::move(loss));
}

void ValueSalvage::Plan(std::string_view record, bool aside, uint64_t number, ValueCounts* counts) {
  std::string copy;
  for (int i : blob_fields_) {
    const Field& f = fields_[i];
    const BlobDescriptor d = ParseBlobDescriptor(record.data() + f.offset, f.width);
    if (d.length == 0 || d.in_leader()) {
      if (d.length > 0) ++counts->kept;
      continue;
    }
    Status s = mb_ != nullptr ? mb_->Check(d) : Status::NotFound(mb_problem_);
    // A value that fails its check stays unmarked, so WriteUnreferenced can still save its bytes
    // if the block header makes sense.
    if (s.ok()) {
      Mark(d.offset_index);
      ++counts->kept;
    } else {
      // KeepLeader overwrites the field, but the caller's record must not change here, so it works
      // on a copy made at the first failed value.
      if (copy.empty()) copy.assign(record);
      KeepLeader(f, copy.data() + f.offset, d, aside, number, s.message(), counts);
    }
  }
}

Status ValueSalvage::Move(std::string* record, bool aside, uint64_t number, FreshMbWriter* writer,
                          ValueCounts* counts) {
  for (int i : blob_fields_) {
    const Field& f = fields_[i];
    char* raw = record->data() + f.offset;
    const BlobDescriptor d = ParseBlobDescriptor(raw, f.width);
    if (d.length == 0 || d.in_leader()) {
      if (d.length > 0) ++counts->kept;
      continue;
    }
    Status s = mb_ != nullptr ? mb_->Check(d) : Status::NotFound(mb_problem_);
    uint32_t offset_index = 0;
    if (s.ok())
      s = writer->Add(d.length, d.mod, [&](const ValueSink& sink) { return mb_->ReadTo(d, sink); },
                      &offset_index);
    if (s.ok()) {
      // Only the offset changes; leader, length and modification number stay as they were.
      PutU32LE(raw + f.leader_size(), offset_index);
      max_mod_ = std::max(max_mod_, d.mod);
      ++counts->kept;
    } else if (s.code() == Status::Code::kIOError) {
      // Earlier fields of the record may already be rewritten and counted at this point.
      return s;  // the machine failed, not the value
    } else {
      KeepLeader(f, raw, d, aside, number, s.message(), counts);
    }
  }
  return Status::OK();
}

namespace {

// The extension a lost value's file gets, from its first bytes.
std::string_view KindOf(std::string_view start) {
  if (start.substr(0, 2) == "BM") return ".bmp";
  // Bytes from 0x80 up pass as text, so accented code page characters do not turn a memo into
  // .bin.
  const bool text = !start.empty() && std::none_of(start.begin(), start.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\n' && c != '\r' && c != '\t';
  });
  return text ? ".txt" : ".bin";
}

}  // namespace

Status ValueSalvage::WriteUnreferenced(FileSystem* fs, const std::string& folder,
                                       std::vector<std::string>* written) {
  if (mb_ == nullptr) return Status::OK();
  const File& mb = *mb_->file();
  const uint64_t size = std::min<uint64_t>(mb_->size(), uint64_t{1} << 32);
  bool made = false;
  // Writes `length` bytes from `at` into the file `name`, a piece at a
  // time; a picture behind a graphic header loses the header.
  auto save = [&](const std::string& name, uint64_t at, uint64_t length) -> Status {
    std::string piece(static_cast<size_t>(std::min<uint64_t>(length, kValuePiece)), '\0');
    Status s = mb.ReadAt(at, piece.size(), piece.data());
    if (!s.ok()) return s;
    uint64_t skip = 0;
    if (HasGraphicHeader(piece, length, static_cast<uint16_t>(FieldType::kGraphic))) {
      const std::string_view bmp = WithoutGraphicHeader(piece, static_cast<uint16_t>(FieldType::kGraphic));
      skip = piece.size() - bmp.size();
    }
    if (!made) {
      s = fs->CreateDir(folder);
      if (!s.ok()) return s;
      made = true;
    }
    const std::string file = name + std::string(KindOf(std::string_view(piece).substr(skip, 64)));
    std::unique_ptr<File> out;
    s = fs->Open(folder + "/" + file, OpenMode::kCreate, &out);
    // Runs behind `done` by the dropped header: if skip were 8, the second piece would be read at
    // 1048576 but written at 1048568.
    uint64_t out_at = 0;
    for (uint64_t done = 0; s.ok() && done < length;) {
      if (done > 0) {
        piece.resize(static_cast<size_t>(std::min<uint64_t>(length - done, kValuePiece)));
        s = mb.ReadAt(at + done, piece.size(), piece.data());
        if (!s.ok()) break;
      }
      const std::string_view bytes = std::string_view(piece).substr(done == 0 ? static_cast<size_t>(skip) : 0);
      s = out->WriteAt(out_at, bytes);
      out_at += bytes.size();
      done += piece.size();
    }
    if (s.ok()) s = out->Sync();
    // Listed only once synced; a file cut short by an error can remain in the folder unlisted.
    if (s.ok()) written->push_back(file);
    return s;
  };
  std::string block(kMbBlockSize, '\0');
  for (uint64_t off = kMbBlockSize; off + kMbBlockSize <= size;) {
    Status s = mb.ReadAt(off, kMbBlockSize, block.data());
    if (!s.ok()) return s;
    const uint8_t type = GetU8(block.data());
    const uint16_t blocks = GetU16LE(block.data() + 1);
    // A run that claims to reach past the end is not stepped over whole; the walk moves on by one
    // block.
    if (type == kMbSingleBlob && blocks > 0 && off + uint64_t{blocks} * kMbBlockSize <= size) {
      const uint32_t length = GetU32LE(block.data() + 3);
      if (!Marked(off, 0) && length > 0 && kMbSingleBlobData + uint64_t{length} <= uint64_t{blocks} * kMbBlockSize) {
        s = save(std::to_string(off), off + kMbSingleBlobData, length);
        if (!s.ok()) return s;
      }
      off += uint64_t{blocks} * kMbBlockSize;
      continue;
    }
    if (type == kMbSubAllocated) {
      for (uint32_t i = 0; i < kMbSlotCount; ++i) {
        const MbSlot slot = GetMbSlot(block.data(), i);
        // Besides unused and marked slots, this drops those whose chunks would start before the
        // data area or run past the block's end.
        if (!slot.live() || Marked(off, i) || slot.chunks == 0 || slot.last == 0 ||
            slot.last > kMbChunkSize || slot.start < kMbFirstDataChunk ||
            uint32_t{slot.start} + slot.chunks > kMbBlockSize / kMbChunkSize)
          continue;
        s = save(std::to_string(off) + "-" + std::to_string(i), off + uint64_t{slot.start} * kMbChunkSize,
                 slot.length());
        if (!s.ok()) return s;
      }
    }
    // A free run is stepped over whole; a block that makes no sense, alone.
    off += (type == kMbFreeRun && blocks > 0) ? uint64_t{blocks} * kMbBlockSize : kMbBlockSize;
  }
  if (made) {
    Status s = fs->SyncDir(folder);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

}  // namespace paradox
