// Repairs a table made of fuzzer bytes: the salvage reads every block that
// is not on the free list, whatever its header claims, and every value a
// record points at; then the repaired table must open.
// Input: u32 little-endian length of the .DB part, the .DB bytes, then the
// .MB bytes (none = no .MB file).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "paradox/coding.h"
#include "paradox/memory_file_system.h"
#include "paradox/repair.h"
#include "paradox/table_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const char* p = reinterpret_cast<const char*>(data);
  const size_t db_len = std::min<size_t>(paradox::GetU32LE(p), size - 4);
  paradox::MemoryFileSystem fs;
  fs.SetFile("t/T.DB", std::string(p + 4, db_len));
  if (size > 4 + db_len) fs.SetFile("t/T.MB", std::string(p + 4 + db_len, size - 4 - db_len));

  paradox::RepairOptions options;
  options.password = "123";  // the protected samples' password
  paradox::RepairReport report;
  if (!paradox::RepairTable(&fs, "t/T.DB", options, nullptr, &report).ok() || !report.changed) return 0;
  std::unique_ptr<paradox::TableImpl> table;
  paradox::OpenOptions open;
  open.password = options.password;
  if (!paradox::TableImpl::Open(&fs, "t/T.DB", open, &table).ok()) __builtin_trap();
  if (table->record_count() != report.kept()) __builtin_trap();
  return 0;
}
