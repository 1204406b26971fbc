// Differential fuzzing of assumed block chains. The input shapes a table
// that looks packed to its header, 65 to 128 blocks of 127 records (runs of
// blocks moved in the chain, block headers overwritten, blocks' record
// counts moved off the header's by a few), then names records to read in
// its order. Every record the table returns must be the one the walked
// chain puts at that number, whatever the header counts; damage may fail
// reads, never change their answer.
//
// Input: blocks byte, last-block count byte, a count byte of 4-byte edits
// (kind, a, b, c), the edits, then u16 record numbers to read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paradox/block_directory.h"
#include "paradox/coding.h"
#include "paradox/header.h"
#include "paradox/memory_file_system.h"
#include "paradox/table_impl.h"
#include "tests/support/synthetic_table.h"

namespace {

constexpr uint32_t kPerBlock = 127;  // 16-byte records in 2 KiB blocks
constexpr size_t kFirstBlockAt = 0x800;
constexpr size_t kBlockSize = 2048;

size_t BlockAt(uint32_t b) { return kFirstBlockAt + size_t{b - 1} * kBlockSize; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t blocks = paradox::BlockDirectory::kWalkedBlocks + 1 + data[0] % 64;
  const uint32_t last_count = 1 + data[1] % kPerBlock;
  const size_t edits = data[2];
  size_t at = 3;
  if (size < at + edits * 4) return 0;

  // Chain order first: runs moved, then the bytes, then header edits.
  std::vector<uint16_t> chain;
  for (uint32_t b = 1; b <= blocks; ++b) chain.push_back(static_cast<uint16_t>(b));
  std::vector<const uint8_t*> header_edits;
  for (size_t e = 0; e < edits; ++e, at += 4) {
    const uint8_t* op = data + at;
    if (op[0] % 5 != 0) {
      header_edits.push_back(op);
      continue;
    }
    const size_t from = op[1] % blocks;
    const size_t len = 1 + op[2] % (blocks - from);
    std::vector<uint16_t> run(chain.begin() + from, chain.begin() + from + len);
    chain.erase(chain.begin() + from, chain.begin() + from + len);
    const size_t to = op[3] % (chain.size() + 1);
    chain.insert(chain.begin() + to, run.begin(), run.end());
  }
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"Pad", 0x01, 12}};
  layout.record_count = uint64_t{blocks - 1} * kPerBlock + last_count;
  layout.chain = chain;
  layout.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i));
  };
  std::string db = layout.Build();
  for (const uint8_t* op : header_edits) {
    const size_t head = BlockAt(1 + op[1] % blocks);
    const uint16_t v = static_cast<uint16_t>(op[2] | op[3] << 8);
    switch (op[0] % 5) {
      case 1: paradox::PutU16LE(&db[head], v % (blocks + 2)); break;
      case 2: paradox::PutU16LE(&db[head + 2], v % (blocks + 2)); break;
      case 3: paradox::PutU16LE(&db[head + 4], v); break;
      default: {
        // A count a few records off, links intact (an interrupted delete
        // or insert of another program).
        const int delta = static_cast<int8_t>(op[2]) % 4;
        paradox::PutS16LE(&db[head + 4],
                          static_cast<int16_t>(paradox::GetS16LE(&db[head + 4]) + delta * 16));
        break;
      }
    }
  }

  paradox::MemoryFileSystem fs;
  fs.SetFile("t/T.DB", db);
  // The walk is the answer key, whatever the header counts.
  std::unique_ptr<paradox::File> file;
  paradox::TableHeader h;
  if (!fs.Open("t/T.DB", paradox::OpenMode::kRead, &file).ok() ||
      !paradox::ReadHeader(*file, "T.DB", &h).ok())
    return 0;
  // A walk that fails keeps the blocks before the damage: their records may
  // be read (a proof from the head reaches them), no others.
  paradox::BlockDirectory walked;
  (void)walked.Build(*file, db.size(), h);
  const std::vector<paradox::BlockEntry>* entries = nullptr;
  if (!walked.Walked(&entries).ok()) __builtin_trap();

  std::unique_ptr<paradox::TableImpl> table;
  if (!paradox::TableImpl::Open(&fs, "t/T.DB", {}, &table).ok()) return 0;
  const uint64_t records = table->record_count();
  if (records == 0) return 0;
  std::string record;
  for (; at + 2 <= size; at += 2) {
    const uint64_t i = paradox::GetU16LE(reinterpret_cast<const char*>(data + at)) % records;
    if (!table->ReadRecord(i, &record).ok()) continue;
    if (i >= walked.record_count()) __builtin_trap();
    size_t k = 0;
    while (k < entries->size() && (*entries)[k].first + (*entries)[k].count <= i) ++k;
    if (k == entries->size()) __builtin_trap();
    const size_t off = BlockAt((*entries)[k].block) + 6 + size_t(i - (*entries)[k].first) * 16;
    if (record != db.substr(off, 16)) __builtin_trap();
  }
  return 0;
}
