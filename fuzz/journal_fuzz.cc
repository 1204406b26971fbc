// Rolls back a table from a journal made of fuzzer bytes. Whatever the
// journal says, nothing but the table's own files may change, no file may
// appear, and only a journal found valid may be applied.
// Input: one byte of flags, then the journal. Flag 1: put the right
// checksum and end mark over the last 12 bytes, so that the fuzzer gets
// past them; flag 2: T.PX cannot be written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "paradox/coding.h"
#include "paradox/journal_format.h"
#include "paradox/memory_file_system.h"
#include "paradox/write_journal.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  std::string journal(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((flags & 1) && journal.size() >= paradox::journal::kTailSize + 4) {
    const size_t body = journal.size() - paradox::journal::kTailSize;
    paradox::JournalChecksum sum;
    sum.Update(std::string_view(journal).substr(0, body));
    paradox::PutU64LE(journal.data() + body, sum.value());
    journal.replace(body + 8, 4, paradox::journal::kTrailer, 4);
  }

  paradox::MemoryFileSystem fs;
  const std::map<std::string, std::string> table = {
      {"t/T.DB", Pattern(6000, 'd')}, {"t/T.MB", Pattern(8192, 'm')}, {"t/T.PX", Pattern(2048, 'p')},
      {"t/T.X02", Pattern(1024, 'x')}, {"t/T.Y02", Pattern(1024, 'y')}};
  const std::map<std::string, std::string> others = {
      {"t/other.txt", "other"}, {"victim.txt", "victim"}, {"t/U.MB", "other table"}};
  for (const auto& [path, bytes] : table) fs.SetFile(path, bytes);
  for (const auto& [path, bytes] : others) fs.SetFile(path, bytes);
  fs.SetFile("t/T.DB-journal", journal);
  if (flags & 2) fs.SetReadOnly("t/T.PX", true);

  paradox::JournalReader reader;
  const bool readable = reader.Open(&fs, "t/T.DB").ok();
  paradox::JournalOutcome outcome;
  paradox::Status s = paradox::RecoverInterruptedWrite(&fs, "t/T.DB", &outcome);
  Check(readable && outcome.state == reader.state());

  // No file appears; other files never change.
  for (const std::string& path : fs.Paths())
    Check(table.count(path) != 0 || others.count(path) != 0 || path == "t/T.DB-journal");
  for (const auto& [path, bytes] : others) Check(fs.GetFile(path) == bytes);

  using State = paradox::JournalReader::State;
  if (outcome.state != State::kValid || !s.ok()) {
    // Refused or not applicable: nothing was written back.
    for (const auto& [path, bytes] : table) Check(fs.GetFile(path) == bytes);
    Check(fs.Exists("t/T.DB-journal") == (outcome.state != State::kUncommitted));
    return 0;
  }
  // Applied: every named file has its recorded length, and the journal is gone.
  Check(!fs.Exists("t/T.DB-journal"));
  for (const auto& image : reader.images()) {
    const std::string path = "t/" + image.name;
    Check(table.count(path) != 0);
    Check(fs.GetFile(path).size() == image.size);
  }
  return 0;
}
