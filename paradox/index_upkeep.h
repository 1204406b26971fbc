// Keeping a table's indexes in step with a delete or an append: every
// index is opened and checked before anything is written, then rebuilt
// whole from the block chain (.PX) or from its own entries (.Xnn/.Ynn).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paradox/block_directory.h"
#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/key_order.h"
#include "paradox/secondary_index.h"
#include "paradox/status.h"

namespace paradox {

class WriteBatch;

struct Secondary {
  std::string x_path, y_path;
  std::unique_ptr<File> x, y;
  uint64_t x_size = 0;
  TableHeader xh, yh;
  std::vector<std::string> records;
  std::vector<int> db_fields;  // DB field of each secondary field (0-based)
  uint32_t sec_size = 0;       // bytes of the secondary fields
};

struct IndexSet {
  std::string px_path;
  std::unique_ptr<File> px;
  TableHeader pxh;
  std::vector<Secondary> secondary;
};

// Bytes of the table's first `key_fields` fields.
uint32_t KeySize(const std::vector<Field>& fields, uint16_t key_fields);

// Opens one secondary index of the table (`h`, `fields`) and checks that
// its layout can be rebuilt, without reading its entries.
Status OpenSecondary(FileSystem* fs, const SecondaryIndexFiles& files, const TableHeader& h,
                     const std::vector<Field>& fields, Secondary* out);

// Opens every index of the table and checks that it can be rebuilt, before
// anything is written.
Status LoadIndexes(FileSystem* fs, const std::string& db_path, const TableHeader& h,
                   const std::vector<Field>& fields, IndexSet* out);

// What a secondary index needs for an append: its key order and one new entry
// per new record (Blk Num still 0), its values as the index stores them.
struct IndexAppend {
  KeyOrder order;
  std::vector<std::string> entries;
};

// Prepares the entries of `records` (whole new records of a table with
// `fields`, the first `key_size` bytes their key) for `sec`. Refuses an
// index whose order is not supported or whose entries are not in that
// order, and a value with letters to fold when the index's entries do not
// tell whether it ignores case. `read_records` gives every record of the
// table, for the rare case that only they can tell.
Status PrepareIndexAppend(const Secondary& sec, const std::vector<Field>& fields, uint32_t key_size,
                          const std::vector<std::string>& records,
                          const std::function<Status(std::vector<std::string>*)>& read_records,
                          IndexAppend* out);

// The block number that ends a secondary index entry.
void SetBlk(std::string* entry, uint32_t block);
uint32_t GetBlk(const std::string& entry);

// Queues the rebuilt .X and .Y files of one secondary index.
Status QueueSecondary(Secondary* sec, WriteBatch* batch);

// Queues the primary index rebuilt from `chain`, if the table has one. A
// block's first key comes from `fresh` when the change rewrites that block,
// otherwise from the file.
Status QueuePrimaryIndex(const IndexSet& idx, const File& db, const TableHeader& h,
                         const std::vector<BlockEntry>& chain, uint32_t key_size,
                         const std::map<uint32_t, std::string>& fresh, WriteBatch* batch);

}  // namespace paradox
