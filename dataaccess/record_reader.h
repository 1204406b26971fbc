// The records of an open table and their values, read through a cache of
// the records around what is shown (record_cache.h): painting the grid
// reads each record once, and a BLOB cell's text is worked out once.
#pragma once

#include <QString>
#include <string>

#include "dataaccess/record_cache.h"
#include "paradox/paradox_table.h"

class TRecordReader {
 public:
  // Starts over on `engine` (nullptr: closed).
  void Reset(const paradox::Table* engine);
  // The number of records; after an append or a delete, Recount.
  int Count() const { return count_; }
  void Recount();

  // The raw record `recno`; an all-NULL record (the base of a new one)
  // outside the table. Throws EDatabaseError when it cannot be read.
  const std::string& Record(int recno);
  const std::string& Blank() const { return blank_; }
  // The value of `field` in `record`: its bytes in the record, or the
  // whole BLOB value (empty when NULL).
  std::string Value(const std::string& record, int field) const;
  // The grid text of a cell of a stored record.
  QString CellText(int recno, int field);

  // Record `recno` changed in the table.
  void Forget(int recno) { cache_.Erase(static_cast<uint64_t>(recno)); }

 private:
  QString BlobCellText(int recno, int field);
  const paradox::Table* engine_ = nullptr;
  RecordCache cache_;
  std::string blank_;
  int count_ = 0;
};
