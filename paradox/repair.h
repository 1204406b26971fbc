// Repairing a damaged table: every record that still reads is kept, what is
// in doubt is put aside rather than dropped, and the damaged files are kept.
//
// Records come from the block chain as far as it is sound and from the
// blocks a broken link cut off (record_salvage.h); never from the free
// list. A record from a cut-off block whose key another record already has,
// or one in doubt, goes into the side table NAME-recovered.DB (same fields,
// no key). The new .DB is packed, its header counted from what was kept,
// and the primary index rebuilt from it. Nothing of the original changes
// until the new files are complete and synced: the original files are
// first copied into the folder NAME.damaged-YYYYMMDD-HHMMSS beside the
// table, then the new ones take their place in one replacement
// (replace_files.h), so an interruption leaves the old table or the
// repaired one. BLOB values move into a fresh .MB (value_salvage.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/record_salvage.h"
#include "paradox/status.h"
#include "paradox/value_salvage.h"

namespace paradox {

struct RepairOptions {
  std::string password;     // of a protected table (UTF-8)
  uint16_t code_page = 0;   // as OpenOptions::code_page
  // A table of the same structure (a backup, a sister table) whose header
  // gives the fields when the damaged table's own cannot be read.
  std::string like;
  bool dry_run = false;     // report what a repair would do, write nothing
};

// For a window that runs a repair beside its event loop: both are called
// on the repairing thread.
class RepairObserver {
 public:
  virtual ~RepairObserver() = default;
  // `done` of `total` blocks read by the pass under way.
  virtual void Progress(uint64_t done, uint64_t total) { (void)done, (void)total; }
  // Asked between blocks; true stops the repair. Once the original files
  // are being replaced it is no longer asked: that step is short and runs
  // to its end.
  virtual bool Cancelled() { return false; }
};

struct RepairReport {
  std::vector<std::string> problems;  // what the check found before the repair
  bool header_from_like = false;      // the fields came from RepairOptions::like
  uint64_t header_records = 0;        // the damaged header's count
  uint64_t chain_records = 0;         // kept from the chain
  uint64_t orphan_records = 0;        // kept from cut-off blocks
  uint64_t set_aside = 0;             // put into the side table
  uint64_t duplicates = 0;            // of those, for a key another record has
  uint32_t orphan_blocks = 0;         // blocks neither in the chain nor free
  uint32_t free_blocks = 0;           // listed free: their records stay deleted
  std::string chain_break;            // why the chain stopped early, or ""
  std::vector<LostRecords> lost;      // what could not be read
  // The chain leads past the end of the file: the records the header
  // counts beyond those read (`unaccounted`) were in blocks that are gone.
  bool blocks_missing = false;
  uint64_t unaccounted = 0;
  ValueCounts table_values;           // BLOB values of the repaired table's records
  ValueCounts aside_values;           // and of the side table's
  std::string value_folder;           // NAME-recovered/, when values no record uses were found
  std::vector<std::string> value_files;  // the files written there
  std::vector<std::string> indexes_rebuilt;    // file names
  std::vector<std::string> indexes_left_out;   // "NAME.X02: why"
  // Path of the side table, when written: NAME-recovered.DB, or
  // NAME-recovered-2.DB ... when an earlier repair left one.
  std::string side_table;
  std::string damaged_folder;         // where the original files were put
  bool changed = false;               // the table's files were replaced

  uint64_t kept() const { return chain_records + orphan_records; }
  uint64_t lost_records() const;
  // True when every record read was kept or put aside with every value
  // whole, and every index rebuilt.
  bool NothingLost() const {
    return lost_records() == 0 && indexes_left_out.empty() && table_values.shortened + table_values.lost == 0 &&
           aside_values.shortened + aside_values.lost == 0;
  }
};

// Repairs the table at `path`. A table the check finds sound, its chain's
// keys unique and in order, is left as it is (report->problems empty).
// Fails, changing nothing, when the table cannot be read at all, when its
// fields cannot be read and no `like` table gives them, or when cancelled.
Status RepairTable(FileSystem* fs, const std::string& path, const RepairOptions& options,
                   RepairObserver* observer, RepairReport* report);
Status RepairTable(const std::string& path, const RepairOptions& options,
                   RepairObserver* observer, RepairReport* report);


}  // namespace paradox
