// A small keyed table for repair tests, and the damage done to its files:
// ITEMS.DB with Id (Long, the key), Name (A200) and Notes (M20), 40
// records with Id 1..40, four to a 1 KiB block (blocks 1..10, in order),
// plus block 11 on the free list holding four deleted records (Id 1001..
// 1004) that no repair may bring back. Even Ids have a 300-byte note in
// the .MB, odd ones a short note in the record.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace testing_support {

constexpr int kItemsRecords = 40;
constexpr int kItemsPerBlock = 4;
constexpr int kItemsFreeBlock = 11;
constexpr int64_t kItemsFirstDeletedId = 1001;

// Creates the table at `db_path` (".../ITEMS.DB"); fails the running test
// when it cannot.
void MakeItemsTable(const std::string& db_path);

// The note record `id` holds.
std::string ItemsNote(int64_t id);

// Offset of block `n` (1-based) in the .DB's bytes.
size_t BlockOffset(const std::string& db, uint32_t n);

// The Ids of the table's records, in order; records that cannot be read
// add a failure.
std::multiset<int64_t> ItemIds(const std::string& db_path);

}  // namespace testing_support
