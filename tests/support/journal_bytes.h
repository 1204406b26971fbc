// Journals made by the tests themselves, after the byte table in
// paradox/FORMAT.md: the first layout (mark LVJ1, no largest lengths, no
// after-record), which the engine still reads as a change cut short during
// its writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct JournalRange {
  uint64_t offset;
  std::string bytes;
};
struct JournalFile {
  std::string name;
  uint64_t size;
  std::vector<JournalRange> ranges;
};

std::string JournalBytes(const std::vector<JournalFile>& files);

}  // namespace testing_support
