// All-or-nothing changes across a table's files (.DB, .PX, .Xnn, .Ynn).
//
// Before the first byte of a batch is written, the original bytes of every
// range it overwrites and the original file sizes go into a journal next to
// the .DB, which is synced. Then the writes are applied and synced, and the
// journal is removed. A journal found later means an interrupted batch: the
// next open rolls the files back to their state before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

// "NAME.DB" -> "NAME.DB-journal" in the same folder.
std::string JournalPath(const std::string& db_path);

class WriteBatch {
 public:
  WriteBatch(FileSystem* fs, std::string db_path);

  // `file` (the file at `path`) is owned by the caller and must stay open
  // until Commit returns. Operations are applied in the order given.
  void Write(File* file, const std::string& path, uint64_t offset, std::string data);
  void Resize(File* file, const std::string& path, uint64_t size);
  bool empty() const { return ops_.empty(); }

  Status Commit();

 private:
  struct Op {
    File* file;
    std::string path;
    bool resize;
    uint64_t offset;  // or the new size
    std::string data;
  };
  Status BuildJournal(std::string* out) const;

  FileSystem* fs_;
  std::string db_path_;
  std::vector<Op> ops_;
};

// Rolls back an interrupted batch if its journal is complete, and removes
// the journal. `*recovered` tells whether anything was rolled back.
Status RecoverInterruptedWrite(FileSystem* fs, const std::string& db_path, bool* recovered);

}  // namespace paradox
