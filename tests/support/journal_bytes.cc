#include "tests/support/journal_bytes.h"

#include "paradox/coding.h"

namespace testing_support {

namespace {

void Put(std::string* out, uint64_t v, int n) {
  char le[8];
  paradox::PutU64LE(le, v);
  out->append(le, n);
}

}  // namespace

std::string JournalBytes(const std::vector<JournalFile>& files) {
  std::string j = "LVJ1";
  Put(&j, files.size(), 4);
  for (const JournalFile& f : files) {
    Put(&j, f.name.size(), 2);
    j += f.name;
    Put(&j, f.size, 8);
    Put(&j, f.ranges.size(), 4);
    for (const JournalRange& r : f.ranges) {
      Put(&j, r.offset, 8);
      Put(&j, r.bytes.size(), 4);
      j += r.bytes;
    }
  }
  uint64_t h = 1469598103934665603ull;  // FNV-1a 64
  for (char c : j) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  Put(&j, h, 8);
  return j + "END!";
}

}  // namespace testing_support
