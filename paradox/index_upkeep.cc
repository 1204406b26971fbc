/*
 * Opens a table's primary and secondary indexes, checks that their layout can be reproduced, and
 * queues rebuilt index files in a WriteBatch. LoadIndexes fills an IndexSet, reading the secondary
 * entries into memory, and PrepareIndexAppend turns new table records into entries for one
 * secondary index. QueueSecondary and QueuePrimaryIndex then lay out whole replacement files from
 * the entries and the block chain. The loading and preparing steps only read, so a refusal there
 * comes before anything is queued. Entries are packed in the order they are held, so
 * Secondary::records has to be in index order before queueing.
 */
#include "paradox/index_upkeep.h"

#include "paradox/coding.h"
#include "paradox/index_case.h"
#include "paradox/index_rebuild.h"
#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/write_journal.h"

namespace paradox {

namespace {

// The handle is opened for writing because the same File is later handed to the batch that
// replaces its contents.
Status OpenIndexFile(FileSystem* fs, const std::string& path, std::unique_ptr<File>* f,
                     TableHeader* h, uint64_t* size) {
  Status s = fs->Open(path, OpenMode::kReadWrite, f);
  if (!s.ok()) return s;
  s = (*f)->Size(size);
  if (!s.ok()) return s;
  s = ReadHeader(**f, BaseName(path), h);
  return s.ok() ? s : Annotate(s, "");
}

}  // namespace

// Sums the stored widths of the leading fields, stopping early if there are fewer fields than
// `key_fields`. Widths 4 and 10 with two key fields give 14.
uint32_t KeySize(const std::vector<Field>& fields, uint16_t key_fields) {
  uint32_t n = 0;
  for (uint16_t i = 0; i < key_fields && i < fields.size(); ++i) n += fields[i].width;
  return n;
}

// An .X entry is the secondary fields, then the table's key fields, then a two-byte block number.
// The descriptors are checked against that shape, because the rebuild and the append cut entries
// at offsets derived from it.
Status OpenSecondary(FileSystem* fs, const SecondaryIndexFiles& files, const TableHeader& h,
                     const std::vector<Field>& fields, Secondary* out) {
  const std::string name = BaseName(files.x_path.empty() ? files.y_path : files.x_path);
  if (files.x_path.empty() || files.y_path.empty())
    return Status::NotSupported("Secondary index " + name +
                                " lacks its partner file; the change is refused");
  if (!h.keyed())
    return Status::NotSupported("Secondary index " + name +
                                " on a table without a key cannot be maintained");
  Secondary& sec = *out;
  sec.x_path = files.x_path;
  sec.y_path = files.y_path;
  uint64_t ysize = 0;
  Status s = OpenIndexFile(fs, sec.x_path, &sec.x, &sec.xh, &sec.x_size);
  if (s.ok()) s = OpenIndexFile(fs, sec.y_path, &sec.y, &sec.yh, &ysize);
  if (!s.ok()) return Annotate(s, "Secondary index: ");
  const auto& xd = sec.xh.field_descriptors;
  // What remains after the key fields and the block number: 5 descriptors with 2 key fields leave
  // 2 secondary fields. The size test keeps the unsigned subtraction from wrapping, and the
  // resulting 0 is refused below.
  const size_t nsec = xd.size() >= size_t{h.key_fields} + 1 ? xd.size() - h.key_fields - 1 : 0;
  bool ok = (sec.xh.file_type == 3 || sec.xh.file_type == 5 || sec.xh.file_type == 6 ||
             sec.xh.file_type == 8) &&
            (sec.yh.file_type == 4 || sec.yh.file_type == 7) && nsec >= 1 &&
            xd.back().type == static_cast<uint8_t>(FieldType::kShort) &&
            !sec.xh.encrypted();
  uint32_t width = 0;
  for (size_t i = 0; ok && i < xd.size(); ++i) {
    // A BCD field takes 17 bytes in a record whatever size its descriptor gives, so the
    // descriptor's size cannot be summed directly.
    uint32_t w = xd[i].type == static_cast<uint8_t>(FieldType::kBcd) ? 17 : xd[i].size;
    if (i < nsec) sec.sec_size += w;
    if (i >= nsec && i < nsec + h.key_fields) {
      const Field& f = fields[i - nsec];
      ok = xd[i].type == static_cast<uint8_t>(f.type) && xd[i].size == f.size;
    }
    width += w;
  }
  // A .Y entry swaps the .X entry's two-byte block number for three two-byte words. With 10
  // secondary bytes and a 4-byte key, .X records are 16 bytes and .Y records are 14 + 6 = 20.
  ok = ok && width == sec.xh.record_size && sec.yh.record_size == width - 2 + 6;
  // Which DB fields the secondary fields copy.
  if (ok) sec.db_fields = SecondaryIndexDbFields(sec.xh, h.key_fields);
  // The range test comes first because these numbers index `fields`, here and again in
  // PrepareIndexAppend. Equal type and size let the table's bytes be copied without conversion.
  for (size_t i = 0; ok && i < nsec; ++i) {
    const int db_field = sec.db_fields[i];
    ok = db_field >= 0 && db_field < static_cast<int>(fields.size()) &&
         xd[i].type == static_cast<uint8_t>(fields[db_field].type) &&
         xd[i].size == fields[db_field].size;
  }
  if (!ok)
    return Status::NotSupported("Secondary index " + name +
                                " has a layout this program cannot maintain; the change is refused");
  return Status::OK();
}

Status LoadIndexes(FileSystem* fs, const std::string& db_path, const TableHeader& h,
                   const std::vector<Field>& fields, IndexSet* out) {
  const uint32_t key_size = KeySize(fields, h.key_fields);
  if (h.keyed()) {
    out->px_path = fs->FindSibling(db_path, "PX");
    // Without a .PX, `px` stays null, which QueuePrimaryIndex takes as nothing to rebuild.
    if (!out->px_path.empty()) {
      uint64_t size = 0;
      Status s = OpenIndexFile(fs, out->px_path, &out->px, &out->pxh, &size);
      if (!s.ok()) return Annotate(s, "Primary index: ");
      if (out->pxh.file_type != 1 || out->pxh.record_size != key_size + 6)
        return Status::NotSupported("Primary index " + BaseName(out->px_path) +
                                    " does not match the table; the change is refused");
    }
  }
  for (const auto& files : FindSecondaryIndexes(fs, db_path, h.num_fields)) {
    Secondary sec;
    Status s = OpenSecondary(fs, files, h, fields, &sec);
    if (!s.ok()) return s;
    // The entries are kept in memory since the .X file is later rebuilt from them, not from the
    // table.
    s = ReadChainRecords(*sec.x, sec.x_size, sec.xh, &sec.records, nullptr);
    if (!s.ok()) return Annotate(s, BaseName(sec.x_path) + ": ");
    out->secondary.push_back(std::move(sec));
  }
  return Status::OK();
}

Status PrepareIndexAppend(const Secondary& sec, const std::vector<Field>& fields, uint32_t key_size,
                          const std::vector<std::string>& records,
                          const std::function<Status(std::vector<std::string>*)>& read_records,
                          IndexAppend* out) {
  const std::string name = BaseName(sec.x_path);
  const auto& xd = sec.xh.field_descriptors;
  const size_t nsec = sec.db_fields.size();
  // The last descriptor, the block number, takes no part in the order.
  Status s = KeyOrder::Make(sec.xh, xd.size() - 1, [&name](size_t) {
    return "Adding a record to a table with secondary index " + name;
  }, &out->order);
  // An empty index takes a single entry in any order.
  if (!s.ok() && !(sec.records.empty() && records.size() == 1)) return s;
  // Neighbours must strictly increase; even equal ones are refused, as an entry includes the table
  // key. With no entries the loop does nothing, so an order that could not be made is not used
  // here.
  for (size_t i = 1; i < sec.records.size(); ++i)
    if (out->order.Compare(sec.records[i - 1], sec.records[i]) >= 0)
      return Status::NotSupported("Secondary index " + name + " is not in the order of its sort order "
                                  "as this program knows it; the change is refused");

  std::string order_name;
  const SortOrder* sort_order = SortOrder::Of(sec.xh, &order_name);
  // Joins the field bytes in the index's field order, which need not be the table's.
  auto values_of = [&](const std::string& record) {
    std::string v;
    for (int f : sec.db_fields) v += record.substr(fields[f].offset, fields[f].width);
    return v;
  };
  // Only a value with letters to fold needs to know the kind of the index.
  EntryCase kind = EntryCase::kEither;
  bool kind_known = false;
  // Tries the index alone first: one entry that folding would change proves that values are stored
  // as they are. Only if there is none are the entries compared with the table's records, which
  // means reading the whole table. The flag set at the start limits this to one run per call.
  auto find_kind = [&]() -> Status {
    kind_known = true;
    // A folded index holds nothing left to fold.
    for (const std::string& e : sec.records) {
      const std::string_view v = std::string_view(e).substr(0, sec.sec_size);
      if (FoldAlphaFields(sort_order, xd, nsec, v) != v) {
        kind = EntryCase::kAsIs;
        return Status::OK();
      }
    }
    std::vector<std::string> table;
    Status r = read_records(&table);
    if (!r.ok()) return r;
    // The map points into `table`, which must not change while the map is in use.
    std::map<std::string, const std::string*> by_key;
    for (const std::string& rec : table) by_key[rec.substr(0, key_size)] = &rec;
    std::vector<EntryCase> cases;
    for (const std::string& e : sec.records) {
      auto it = by_key.find(e.substr(sec.sec_size, key_size));
      // An entry whose key is not in the table gives no evidence, so it is passed over.
      if (it == by_key.end()) continue;
      const std::string v = values_of(*it->second);
      cases.push_back(ClassifyEntry(std::string_view(e).substr(0, sec.sec_size), v,
                                    FoldAlphaFields(sort_order, xd, nsec, v)));
    }
    kind = IndexCaseOf(cases);
    return Status::OK();
  };
  out->entries.clear();
  for (const std::string& rec : records) {
    std::string values = values_of(rec);
    std::string folded = FoldAlphaFields(sort_order, xd, nsec, values);
    // A value that folding leaves alone is stored the same way in both kinds of index, so it needs
    // no decision.
    if (folded != values) {
      if (!kind_known) {
        s = find_kind();
        if (!s.ok()) return s;
      }
      if (kind == EntryCase::kEither)
        return Status::NotSupported("Secondary index " + name +
                                    " does not show whether it ignores case; the change is refused");
      if (kind == EntryCase::kFolded) values = std::move(folded);
    }
    // The two zero bytes hold the place of the block number that SetBlk stores.
    out->entries.push_back(values + rec.substr(0, key_size) + std::string(2, '\0'));
  }
  return Status::OK();
}

// The entry must already have its two trailing bytes; they are overwritten in place and the length
// stays the same.
void SetBlk(std::string* entry, uint32_t block) {
  PutRecordInt(entry->data() + entry->size() - 2, 2, block);
}
uint32_t GetBlk(const std::string& entry) {
  return static_cast<uint32_t>(GetRecordInt(entry.data() + entry.size() - 2, 2));
}

// Both files are built before the batch is touched, so a failed build queues neither. The batch
// gets plain pointers, so `sec` has to outlive its use of them.
Status QueueSecondary(Secondary* sec, WriteBatch* batch) {
  std::string xfile, yfile;
  std::vector<uint32_t> blocks;
  Status s = BuildPackedDataFile(sec->xh, sec->records, &xfile, &blocks);
  if (!s.ok()) return s;
  const uint32_t key = sec->xh.record_size - 2;
  std::vector<IndexLeaf> leaves;
  // A new leaf starts where the block number changes, taking that record's key. Records in blocks
  // 1, 1, 1, 2, 2 give a leaf for block 1 with count 3 and one for block 2 with count 2.
  for (size_t i = 0; i < sec->records.size(); ++i) {
    if (leaves.empty() || leaves.back().block != blocks[i])
      leaves.push_back({sec->records[i].substr(0, key), blocks[i], 0});
    ++leaves.back().count;
  }
  s = BuildPrimaryIndexFile(sec->yh, leaves, &yfile);
  if (!s.ok()) return s;
  batch->Write(sec->x.get(), sec->x_path, 0, xfile);
  // The resize drops what is left of a longer old file behind the new contents.
  batch->Resize(sec->x.get(), sec->x_path, xfile.size());
  batch->Write(sec->y.get(), sec->y_path, 0, yfile);
  batch->Resize(sec->y.get(), sec->y_path, yfile.size());
  return Status::OK();
}

Status QueuePrimaryIndex(const IndexSet& idx, const File& db, const TableHeader& h,
                         const std::vector<BlockEntry>& chain, uint32_t key_size,
                         const std::map<uint32_t, std::string>& fresh, WriteBatch* batch) {
  if (!idx.px) return Status::OK();
  std::vector<IndexLeaf> leaves;
  for (const BlockEntry& b : chain) {
    // An empty block has no first record to take a key from, so it gets no leaf.
    if (b.count == 0) continue;
    IndexLeaf leaf{std::string(key_size, '\0'), b.block, b.count};
    // Queued block contents are not yet in the file, so for a rewritten block the file could still
    // give the old key. Both sources skip the 6-byte block header to reach the first record.
    auto it = fresh.find(b.block);
    if (it != fresh.end()) {
      leaf.key = it->second.substr(6, key_size);
    } else {
      Status s = db.ReadAt(h.block_offset(b.block) + 6, key_size, leaf.key.data());
      if (!s.ok()) return s;
    }
    leaves.push_back(std::move(leaf));
  }
  std::string pxfile;
  Status s = BuildPrimaryIndexFile(idx.pxh, leaves, &pxfile);
  if (!s.ok()) return Annotate(s, BaseName(idx.px_path) + ": ");
  batch->Write(idx.px.get(), idx.px_path, 0, pxfile);
  batch->Resize(idx.px.get(), idx.px_path, pxfile.size());
  return Status::OK();
}

}  // namespace paradox
