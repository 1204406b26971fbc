// The write methods of TableImpl: replacing field values (BLOBs included),
// deleting and appending records, and the block-chain surgery they need.
// Refusals live in write_refusal.*, index upkeep in index_upkeep.*, BLOB
// placement in blob_placement.cc.
//
// BLOB values: the new data, the record and the freeing of the old values'
// space go through one WriteBatch, so a crash leaves the old value or the
// new one and no space taken or freed for nothing.
// A value given as a source and larger than a piece (new_blob_value.h) is
// streamed into new space at the end of the .MB, after every value held in
// memory, and never held whole.
// Deletes and appends touch several files (.DB, .PX, .Xnn, .Ynn); they go
// through a WriteBatch, whose journal lets the next open roll back an
// interrupted change.
//
// A block emptied by a delete is freed the way the vendor engine does it: unlinked
// and pushed on the free list, except the head of the chain, which takes over
// the next block's records so that the chain keeps starting there. The
// deleted record's BLOBs are left in the .MB (unlisted, so never reused
// while something could still point at them). Indexes are rebuilt from the
// block chain without comparing keys; appends to keyed tables are limited to
// keys after the last one, by the table's sort order (key_order.h).
#include <algorithm>
#include <cstring>
#include <map>

#include "paradox/blob_references.h"
#include "paradox/blob_store.h"
#include "paradox/block_lists.h"
#include "paradox/coding.h"
#include "paradox/index_rebuild.h"
#include "paradox/index_upkeep.h"
#include "paradox/key_order.h"
#include "paradox/new_blob_value.h"
#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/table_impl.h"
#include "paradox/table_password.h"
#include "paradox/write_journal.h"
#include "paradox/write_refusal.h"

namespace paradox {

namespace {

// Puts the record count and the block chain fields of `nh` into the raw
// header `h`.
void PutChainCounts(char* h, const TableHeader& nh) {
  PutU32LE(h + hdr::kNumRecords, nh.num_records);
  PutU16LE(h + hdr::kBlocksInUse, nh.blocks_in_use);
  PutU16LE(h + hdr::kFileBlocks, nh.file_blocks);
  PutU16LE(h + hdr::kFirstBlock, nh.first_block);
  PutU16LE(h + hdr::kLastBlock, nh.last_block);
  PutU16LE(h + hdr::kMaxBlocks, nh.max_blocks);
  PutU16LE(h + hdr::kFirstFreeBlock, nh.first_free_block);
}

}  // namespace

// ---------------------------------------------------------------------------

void TableImpl::RefuseWrites(const Status& first) {
  if (refused_.ok())
    refused_ = Annotate(first, "Changes are refused until the table is reopened, which undoes an unfinished change. First error: ");
}

Status TableImpl::CommitAndAdopt(WriteBatch* batch, TableHeader nh, std::string raw,
                                 uint64_t new_size, std::vector<BlockEntry> chain) {
  Status s = batch->Commit();
  if (!s.ok()) {
    if (batch->needs_reopen()) RefuseWrites(s);
    // Without a fresh view of the files no later change can be placed safely.
    if (!Reload().ok()) RefuseWrites(s);
    return s;
  }
  nh.raw = std::move(raw);
  header_ = std::move(nh);
  db_size_ = new_size;
  directory_.Assign(std::move(chain));
  BuildInfo();
  return Status::OK();
}

// ---------------------------------------------------------------------------

Status TableImpl::UpdateRecord(uint64_t index, const std::vector<FieldUpdate>& updates) {
  Status s = WriteRefusal(refused_, writable_, header_);
  if (!s.ok()) return s;
  std::unique_ptr<FileLock> write_lock;
  s = LockForWrite(&write_lock);
  if (!s.ok()) return s;
  if (index >= record_count())
    return Status::InvalidArgument("Record " + std::to_string(index + 1) + " does not exist");
  // Reading the record proves its place in the chain (block_directory.h),
  // and the write below goes to that place.
  std::string record;
  s = ReadRecord(index, &record);
  if (!s.ok()) return s;
  std::string updated = record;
  std::vector<NewBlobValue> blobs;
  for (const FieldUpdate& u : updates) {
    if (u.field < 0 || u.field >= static_cast<int>(fields_.size()))
      return Status::InvalidArgument("Field " + std::to_string(u.field) + " does not exist");
    const Field& f = fields_[u.field];
    if (f.is_blob()) {
      NewBlobValue v;
      s = NewBlobValue::From(u, &v);
      if (!s.ok()) return s;
      // A value stored again unchanged is not rewritten.
      if (!IsStoredValue(*this, record, v)) blobs.push_back(std::move(v));
      continue;
    }
    if (u.bytes.size() != f.width)
      return Status::InvalidArgument("Value of field " + f.name + " must be " +
                                     std::to_string(f.width) + " bytes");
    if (header_.keyed() && u.field < header_.key_fields &&
        record.compare(f.offset, f.width, u.bytes) != 0)
      return Status::NotSupported("Key field " + f.name + " cannot be changed");
    updated.replace(f.offset, f.width, u.bytes);
  }
  if (updated != record) {
    // Fields copied into a secondary index would leave it stale.
    IndexSet idx;
    s = LoadIndexes(fs_, path_, header_, fields_, &idx);
    if (!s.ok()) return s;
    for (const Secondary& sec : idx.secondary)
      for (int f : sec.db_fields)
        if (record.compare(fields_[f].offset, fields_[f].width, updated, fields_[f].offset,
                           fields_[f].width) != 0)
          return Status::NotSupported("Field " + fields_[f].name + " is part of secondary index " +
                                      BaseName(sec.x_path) + " and cannot be changed");
  }
  if (blobs.empty() && updated == record) return Status::OK();

  // Which values need the .MB: new data placed there, old values freed.
  std::vector<BlobDescriptor> old_values;
  bool mb_grew = false;
  for (const NewBlobValue& v : blobs) {
    const Field& f = fields_[v.field()];
    old_values.push_back(ParseBlobDescriptor(record.data() + f.offset, f.width));
    if (v.size() > 0 && !FitsInLeader(f, v.size())) mb_grew = true;
  }
  bool frees = std::any_of(old_values.begin(), old_values.end(),
                           [](const BlobDescriptor& d) { return !d.in_leader(); });
  std::unique_ptr<BlobStore> store;
  if (mb_grew || frees) {
    s = OpenBlobStore(&store);
    if (!s.ok()) return s;
  }
  if (frees) {
    // Space another value also uses (cross-linked descriptors) is not freed
    // under it: the change is refused before any file is touched.
    // The session's account of the space says whether the records must be
    // read to find the other value; it is built by the first such store.
    std::vector<std::pair<int, BlobDescriptor>> freed;
    for (size_t i = 0; i < blobs.size(); ++i) freed.push_back({blobs[i].field(), old_values[i]});
    if (!mb_users_) {
      auto users = std::make_unique<MbSpaceUsers>();
      s = users->Build(*this);
      if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
      mb_users_ = std::move(users);
    }
    if (mb_users_->MayBeShared(freed)) {
      s = RefuseSharedMbSpace(*this, blob_file_->name(), index, freed);
      if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
    }
  }
  // Files change from here on: the account of the space goes with a change
  // that fails, and is kept current through one that stands.
  std::unique_ptr<MbSpaceUsers> mb_users = std::move(mb_users_);
  for (const bool streamed : {false, true}) {
    s = PlaceBlobValues(blobs, streamed, &store, &updated, nullptr);
    if (!s.ok()) return s;
  }
  size_t entry;
  uint32_t slot;
  BlockEntry located;
  s = directory_.Locate(index, &entry, &slot);
  if (s.ok()) s = directory_.Entry(entry, &located);
  if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
  const uint64_t at = header_.block_offset(located.block) + 6 + uint64_t{slot} * header_.record_size;

  if (!store) {
    // Only the record changes: written and synced, or the old one put back.
    s = db_file_->WriteAt(at, updated);
    if (s.ok()) s = db_file_->Sync();
    if (!s.ok()) {
      Status undo = db_file_->WriteAt(at, record);
      if (undo.ok()) undo = db_file_->Sync();
      if (!undo.ok()) RefuseWrites(s);
      return s;
    }
  } else {
    // The new data, the record pointing at it and the old values' space
    // freed, as one journaled step: a crash leaves the old value or the new
    // one, and no space taken or freed for nothing. An old value whose
    // block cannot be read stays allocated (unfreed space, nothing lost).
    for (const BlobDescriptor& d : old_values)
      if (!store->Free(d).ok()) break;
    WriteBatch batch(fs_, path_);
    batch.Write(db_file_.get(), path_, at, updated);
    store->QueueInto(&batch);
    s = batch.Commit();
    if (!s.ok()) {
      if (batch.needs_reopen()) RefuseWrites(s);
      // Without a fresh view of the files no later change can be placed safely.
      if (!Reload().ok()) RefuseWrites(s);
      return s;
    }
    OpenBlobFile();
  }
  if (mb_users) {
    mb_users->CountRecord(fields_, record, -1);
    mb_users->CountRecord(fields_, updated, +1);
    mb_users_ = std::move(mb_users);
  }
  return Status::OK();
}

Status TableImpl::BeginRecordCountChange(std::unique_ptr<FileLock>* lock) const {
  Status s = WriteRefusal(refused_, writable_, header_);
  if (!s.ok()) return s;
  s = ProtectedIndexRefusal(fs_, path_, header_);
  if (!s.ok()) return s;
  return LockForWrite(lock);
}

// ---------------------------------------------------------------------------

Status TableImpl::DeleteRecord(uint64_t index) {
  std::unique_ptr<FileLock> write_lock;
  Status s = BeginRecordCountChange(&write_lock);
  if (!s.ok()) return s;
  if (index >= record_count())
    return Status::InvalidArgument("Record " + std::to_string(index + 1) + " does not exist");
  // Relinking blocks needs the chain as it is, walked.
  AdoptChainWalk();
  const std::vector<BlockEntry>* walked = nullptr;
  s = directory_.Walked(&walked);
  if (s.ok()) s = VerifyBlockLists(*db_file_, db_size_, header_, *walked);
  if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
  IndexSet idx;
  s = LoadIndexes(fs_, path_, header_, fields_, &idx);
  if (!s.ok()) return s;

  const uint32_t rs = header_.record_size;
  const uint32_t key_size = KeySize(fields_, header_.key_fields);
  std::vector<BlockEntry> chain = *walked;
  size_t e;
  uint32_t slot;
  s = directory_.Locate(index, &e, &slot);
  if (!s.ok()) return s;
  std::map<uint32_t, std::string> rewritten;  // block -> new bytes
  std::string block;
  s = ReadBlock(*db_file_, db_size_, header_, chain[e].block, &block);
  if (!s.ok()) return s;
  const std::string deleted = block.substr(6 + size_t{slot} * rs, rs);
  const uint32_t count = chain[e].count;
  std::memmove(block.data() + 6 + size_t{slot} * rs, block.data() + 6 + size_t{slot + 1} * rs,
               size_t{count - 1 - slot} * rs);
  std::memset(block.data() + 6 + size_t{count - 1} * rs, 0, rs);

  WriteBatch batch(fs_, path_);
  std::string raw = header_.raw.substr(0, header_.header_size);
  char* h = raw.data();
  TableHeader nh = header_;
  uint64_t new_size = db_size_;
  std::map<uint32_t, uint32_t> moved;  // records that changed block, for Blk Num
  auto free_block = [&](const BlockEntry& b) {
    char head[6];
    PutU16LE(head, nh.first_free_block);
    PutU16LE(head + 2, b.prev);
    PutS16LE(head + 4, static_cast<int16_t>(-static_cast<int32_t>(rs)));
    batch.Write(db_file_.get(), path_, header_.block_offset(b.block), std::string(head, 6));
    nh.first_free_block = b.block;
    --nh.blocks_in_use;
  };
  if (count > 1) {
    chain[e].count = count - 1;
    chain[e].add_data_size = static_cast<int16_t>((count - 2) * rs);
    PutS16LE(block.data() + 4, chain[e].add_data_size);
    rewritten[chain[e].block] = block;
  } else if (chain.size() == 1) {
    // The table is empty now: header only, as the vendor engine leaves it.
    chain.clear();
    nh.blocks_in_use = nh.file_blocks = nh.first_block = nh.last_block = nh.max_blocks = 0;
    nh.first_free_block = 0;
    new_size = header_.header_size;
  } else if (e == 0) {
    // The head block stays: it takes over the next block's records.
    BlockEntry next = chain[1];
    std::string nb;
    s = ReadBlock(*db_file_, db_size_, header_, next.block, &nb);
    if (!s.ok()) return s;
    PutU16LE(nb.data() + 2, chain[0].prev);
    rewritten[chain[0].block] = nb;
    if (next.next != 0) {
      char prev[2];
      PutU16LE(prev, chain[0].block);
      batch.Write(db_file_.get(), path_, header_.block_offset(next.next) + 2, std::string(prev, 2));
    } else {
      nh.last_block = chain[0].block;
    }
    moved[next.block] = chain[0].block;
    chain[0].next = next.next;
    chain[0].count = next.count;
    chain[0].add_data_size = next.add_data_size;
    if (chain.size() > 2) chain[2].prev = chain[0].block;
    chain.erase(chain.begin() + 1);
    free_block(next);
  } else {
    BlockEntry gone = chain[e];
    char link[2];
    PutU16LE(link, gone.next);
    batch.Write(db_file_.get(), path_, header_.block_offset(chain[e - 1].block), std::string(link, 2));
    chain[e - 1].next = gone.next;
    if (e + 1 < chain.size()) {
      PutU16LE(link, chain[e - 1].block);
      batch.Write(db_file_.get(), path_, header_.block_offset(chain[e + 1].block) + 2,
                  std::string(link, 2));
      chain[e + 1].prev = chain[e - 1].block;
    } else {
      nh.last_block = chain[e - 1].block;
    }
    chain.erase(chain.begin() + e);
    free_block(gone);
  }
  for (const auto& [b, bytes] : rewritten)
    batch.Write(db_file_.get(), path_, header_.block_offset(b), bytes);
  nh.num_records = header_.num_records - 1;
  PutChainCounts(h, nh);
  batch.Write(db_file_.get(), path_, 0, raw);
  if (new_size != db_size_) batch.Resize(db_file_.get(), path_, new_size);

  // Indexes, rebuilt from the new chain.
  s = QueuePrimaryIndex(idx, *db_file_, header_, chain, key_size, rewritten, &batch);
  if (!s.ok()) return s;
  const std::string pk = deleted.substr(0, key_size);
  for (Secondary& sec : idx.secondary) {
    auto it = std::find_if(sec.records.begin(), sec.records.end(), [&](const std::string& r) {
      return r.compare(sec.sec_size, key_size, pk) == 0;
    });
    if (it == sec.records.end())
      return Status::Corruption("Secondary index " + BaseName(sec.x_path) +
                                " does not list the record; the change is refused");
    sec.records.erase(it);
    for (std::string& r : sec.records) {
      auto m = moved.find(GetBlk(r));
      if (m != moved.end()) SetBlk(&r, m->second);
    }
    s = QueueSecondary(&sec, &batch);
    if (!s.ok()) return Annotate(s, BaseName(sec.x_path) + ": ");
  }

  // The deleted record's values no longer use their space (it stays
  // allocated in the .MB, but nothing points there).
  std::unique_ptr<MbSpaceUsers> mb_users = std::move(mb_users_);
  s = CommitAndAdopt(&batch, std::move(nh), std::move(raw), new_size, std::move(chain));
  if (s.ok() && mb_users) {
    mb_users->CountRecord(fields_, deleted, -1);
    mb_users_ = std::move(mb_users);
  }
  return s;
}

// ---------------------------------------------------------------------------

Status TableImpl::AppendRecord(const std::vector<FieldUpdate>& values) {
  return AppendRecords({values});
}

Status TableImpl::AppendRecords(const std::vector<std::vector<FieldUpdate>>& records) {
  std::unique_ptr<FileLock> write_lock;
  Status s = BeginRecordCountChange(&write_lock);
  if (!s.ok()) return s;
  AdoptChainWalk();
  const std::vector<BlockEntry>* walked = nullptr;
  s = directory_.Walked(&walked);
  if (s.ok()) s = VerifyBlockLists(*db_file_, db_size_, header_, *walked);
  if (!s.ok()) return Annotate(s, BaseName(path_) + ": ");
  if (records.empty()) return Status::OK();
  const uint32_t rs = header_.record_size;
  const uint32_t key_size = KeySize(fields_, header_.key_fields);
  TableHeader nh = header_;
  std::vector<std::string> recs;
  recs.reserve(records.size());
  std::vector<std::vector<NewBlobValue>> blobs(records.size());
  // Keys must follow the table's last one and each other.
  std::string last;
  KeyOrder key_order;
  if (header_.keyed() && (record_count() > 0 || records.size() > 1)) {
    s = KeyOrder::Make(header_, header_.key_fields, [this](size_t i) {
      return "Adding a record to a table keyed on " + fields_[i].name;
    }, &key_order);
    if (!s.ok()) return s;
    if (record_count() > 0) {
      s = ReadRecord(record_count() - 1, &last);
      if (!s.ok()) return s;
    }
  }
  for (size_t r = 0; r < records.size(); ++r) {
    std::string rec(rs, '\0');
    for (const FieldUpdate& u : records[r]) {
      if (u.field < 0 || u.field >= static_cast<int>(fields_.size()))
        return Status::InvalidArgument("Field " + std::to_string(u.field) + " does not exist");
      const Field& f = fields_[u.field];
      if (f.is_blob()) {
        NewBlobValue v;
        s = NewBlobValue::From(u, &v);
        if (!s.ok()) return s;
        blobs[r].push_back(std::move(v));
      } else if (u.bytes.size() != f.width) {
        return Status::InvalidArgument("Value of field " + f.name + " must be " +
                                       std::to_string(f.width) + " bytes");
      } else {
        rec.replace(f.offset, f.width, u.bytes);
      }
    }
    for (const Field& f : fields_) {
      if (f.type != FieldType::kAutoInc) continue;
      if (AllZero(rec.data() + f.offset, 4)) {
        if (nh.auto_inc >= 0x7FFFFFFF) return Status::NotSupported("Autoincrement values are exhausted");
        PutRecordInt(rec.data() + f.offset, 4, int64_t{nh.auto_inc} + 1);
        ++nh.auto_inc;
      } else {
        int64_t v = GetRecordInt(rec.data() + f.offset, 4);
        if (v > static_cast<int64_t>(nh.auto_inc)) nh.auto_inc = static_cast<uint32_t>(v);
      }
    }
    if (header_.keyed() && !last.empty()) {
      const int c = key_order.Compare(rec, last);
      if (c == 0) return Status::InvalidArgument("Key violation: the key exists already");
      if (c < 0)
        return Status::NotSupported("A record can only be added after the last key of the table");
    }
    if (header_.keyed()) last = rec;
    recs.push_back(std::move(rec));
  }
  IndexSet idx;
  s = LoadIndexes(fs_, path_, header_, fields_, &idx);
  if (!s.ok()) return s;
  // Each new entry goes where its index's order puts it, its values folded
  // when the index ignores case.
  std::vector<IndexAppend> appends(idx.secondary.size());
  auto read_records = [this, rs](std::vector<std::string>* out) {
    std::string all;
    Status r = ReadRecords(0, record_count(), &all);
    for (size_t at = 0; r.ok() && at + rs <= all.size(); at += rs) out->push_back(all.substr(at, rs));
    return r;
  };
  for (size_t i = 0; i < idx.secondary.size(); ++i) {
    s = PrepareIndexAppend(idx.secondary[i], fields_, key_size, recs, read_records, &appends[i]);
    if (!s.ok()) return s;
  }

  // New BLOB data first. The account of the .MB space goes with a change
  // that fails.
  std::unique_ptr<MbSpaceUsers> mb_users = std::move(mb_users_);
  bool mb_grew = false;
  std::unique_ptr<BlobStore> store;
  for (const bool streamed : {false, true}) {
    for (size_t r = 0; r < recs.size(); ++r) {
      s = PlaceBlobValues(blobs[r], streamed, &store, &recs[r], &mb_grew);
      if (!s.ok()) return s;
    }
  }
  // The records go to the tail block, then to new blocks at the tail, in
  // the same journaled step as their new BLOB data.
  WriteBatch batch(fs_, path_);
  if (mb_grew) store->QueueInto(&batch);
  std::vector<BlockEntry> chain = *walked;
  const uint32_t cap = (header_.block_size() - 6) / rs;
  uint64_t new_size = db_size_;
  std::map<uint32_t, std::string> fresh;  // block -> its new bytes
  std::vector<uint32_t> targets;
  targets.reserve(recs.size());
  for (const std::string& rec : recs) {
    if (chain.empty() || chain.back().count >= cap) {
      uint32_t target;
      if (nh.first_free_block != 0) {
        target = nh.first_free_block;
        char next[2];
        s = db_file_->ReadAt(header_.block_offset(target), 2, next);
        if (!s.ok()) return s;
        nh.first_free_block = GetU16LE(next);
      } else {
        if (nh.file_blocks >= 0xFFFF) return Status::NotSupported("The table file is full");
        target = nh.file_blocks + 1u;
        ++nh.file_blocks;
        ++nh.max_blocks;
        new_size = std::max<uint64_t>(new_size, header_.block_offset(target) + header_.block_size());
      }
      BlockEntry b;
      b.block = static_cast<uint16_t>(target);
      b.prev = chain.empty() ? 0 : chain.back().block;
      b.add_data_size = static_cast<int16_t>(-static_cast<int32_t>(rs));
      std::string block(header_.block_size(), '\0');
      PutU16LE(block.data() + 2, b.prev);
      if (chain.empty()) {
        nh.first_block = b.block;
      } else if (auto it = fresh.find(chain.back().block); it != fresh.end()) {
        PutU16LE(it->second.data(), b.block);
      } else {
        char link[2];
        PutU16LE(link, b.block);
        batch.Write(db_file_.get(), path_, header_.block_offset(chain.back().block), std::string(link, 2));
      }
      if (!chain.empty()) chain.back().next = b.block;
      nh.last_block = b.block;
      ++nh.blocks_in_use;
      chain.push_back(b);
      fresh[target] = std::move(block);
    }
    BlockEntry& tail = chain.back();
    auto it = fresh.find(tail.block);
    if (it == fresh.end()) {
      std::string block;
      s = ReadBlock(*db_file_, db_size_, header_, tail.block, &block);
      if (!s.ok()) return s;
      it = fresh.emplace(tail.block, std::move(block)).first;
    }
    it->second.replace(6 + size_t{tail.count} * rs, rs, rec);
    tail.add_data_size = static_cast<int16_t>(tail.count * rs);
    ++tail.count;
    PutS16LE(it->second.data() + 4, tail.add_data_size);
    targets.push_back(tail.block);
  }
  for (const auto& [b, bytes] : fresh) batch.Write(db_file_.get(), path_, header_.block_offset(b), bytes);
  nh.num_records = header_.num_records + static_cast<uint32_t>(recs.size());
  std::string raw = header_.raw.substr(0, header_.header_size);
  char* h = raw.data();
  PutChainCounts(h, nh);
  PutU32LE(h + hdr::kAutoInc, nh.auto_inc);
  batch.Write(db_file_.get(), path_, 0, raw);

  s = QueuePrimaryIndex(idx, *db_file_, header_, chain, key_size, fresh, &batch);
  if (!s.ok()) return s;
  for (size_t i = 0; i < idx.secondary.size(); ++i) {
    Secondary& sec = idx.secondary[i];
    const KeyOrder& order = appends[i].order;
    for (size_t r = 0; r < recs.size(); ++r) {
      std::string& entry = appends[i].entries[r];
      SetBlk(&entry, targets[r]);
      auto pos = std::upper_bound(sec.records.begin(), sec.records.end(), entry,
                                  [&order](const std::string& a, const std::string& b) {
                                    return order.Compare(a, b) < 0;
                                  });
      sec.records.insert(pos, std::move(entry));
    }
    s = QueueSecondary(&sec, &batch);
    if (!s.ok()) return Annotate(s, BaseName(sec.x_path) + ": ");
  }

  s = CommitAndAdopt(&batch, std::move(nh), std::move(raw), new_size, std::move(chain));
  if (mb_grew) OpenBlobFile();
  if (s.ok() && mb_users) {
    for (const std::string& rec : recs) mb_users->CountRecord(fields_, rec, +1);
    mb_users_ = std::move(mb_users);
  }
  return s;
}

}  // namespace paradox
