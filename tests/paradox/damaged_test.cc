// Damaged copies of sample tables: every kind of damage gives a clear
// error of the right kind, never a crash or an out-of-bounds read.
#include <gtest/gtest.h>

#include <functional>

#include "paradox/coding.h"
#include "tests/support/samples.h"
#include "tests/support/table_helpers.h"

namespace {

using paradox::PutU16LE;
using paradox::PutU32LE;
using Code = paradox::Status::Code;

constexpr const char* kCustomer = "paradoxdriver/db/CUSTOMER.DB";  // 4 blocks of 5, M110 at 280
constexpr const char* kMemo = "paradoxdriver/fields/memo.db";      // 1 block, M250 at 4
constexpr const char* kTypSammlung = "rparadox/extdata/TypSammlung.DB";  // 1 block of 5

// Offset of record `r` of the first block.
size_t RecordAt(const std::string& db, int r) {
  return paradox::GetU16LE(db.data() + 2) + 6 + r * paradox::GetU16LE(db.data());
}
size_t BlockAt(const std::string& db, int b) {
  return paradox::GetU16LE(db.data() + 2) + (b - 1) * 1024 * static_cast<uint8_t>(db[5]);
}

struct Damage {
  const char* name;
  const char* table;
  std::function<void(std::string& db, std::string& mb)> damage;
  int record;  // -1: the error comes from opening; else from ReadBlob of this record
  int field;
  Code code;
  const char* message;  // a fragment the message must contain
};

std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }

// BLOB descriptor of CUSTOMER record r (Comments: leader 100 at offset 280).
size_t CustomerDescriptor(const std::string& db, int r) { return RecordAt(db, r) + 380; }
size_t MemoDescriptor(const std::string& db, int r) { return RecordAt(db, r) + 4 + 240; }

const Damage kDamages[] = {
    {"TinyFile", kCustomer, [](std::string& db, std::string&) { db.resize(3); }, -1, 0,
     Code::kNotATable, "too short to be a Paradox table"},
    {"TextFile", kCustomer,
     [](std::string& db, std::string&) { db = std::string(4000, 'x').replace(0, 11, "Hello world"); },
     -1, 0, Code::kNotATable, "not a Paradox table"},
    {"TruncatedFixedHeader", kCustomer, [](std::string& db, std::string&) { db.resize(0x50); }, -1, 0,
     Code::kCorruption, "truncated"},
    {"TruncatedHeader", kCustomer, [](std::string& db, std::string&) { db.resize(0x300); }, -1, 0,
     Code::kCorruption, "truncated"},
    {"HeaderSizePastEnd", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[2], 0xF000); },
     -1, 0, Code::kCorruption, "truncated"},
    {"UnknownVersion", kCustomer, [](std::string& db, std::string&) { db[0x39] = 0x0E; }, -1, 0,
     Code::kNotSupported, "version 0x0E"},
    {"RecordSizeZero", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[0], 0); }, -1, 0,
     Code::kCorruption, "record size 0"},
    {"RecordSizeNotTheFieldSum", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[0], 395); }, -1, 0, Code::kCorruption,
     "record size 395"},
    {"BlockSizeCodeZero", kCustomer, [](std::string& db, std::string&) { db[5] = 0; }, -1, 0,
     Code::kCorruption, "block size"},
    {"NoFields", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[0x21], 0); }, -1, 0,
     Code::kCorruption, "number of fields"},
    {"AbsurdFieldCount", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[0x21], 5000); },
     -1, 0, Code::kCorruption, "number of fields"},
    {"UnknownFieldType", kCustomer, [](std::string& db, std::string&) { db[0x78 + 2] = 0x30; }, -1, 0,
     Code::kNotSupported, "type code 0x30"},
    {"ImpossibleFieldSize", kCustomer, [](std::string& db, std::string&) { db[0x78 + 1] = 3; }, -1,
     0, Code::kCorruption, "impossible size"},
    {"MoreKeyFieldsThanFields", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[0x23], 11); }, -1, 0, Code::kCorruption,
     "key fields"},
    {"EncryptedLevel4", kCustomer, [](std::string& db, std::string&) { PutU32LE(&db[0x5C], 0x1234); },
     -1, 0, Code::kEncrypted, "password"},
    {"ChainCycle", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[BlockAt(db, 3)], 2); },
     -1, 0, Code::kCorruption, "loops"},
    {"ChainLoopsOnItself", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[BlockAt(db, 1)], 1); }, -1, 0,
     Code::kCorruption, "loops"},
    {"FirstBlockPastTheEnd", kCustomer, [](std::string& db, std::string&) { PutU16LE(&db[0x0E], 200); },
     -1, 0, Code::kCorruption, "past the end"},
    {"NextBlockPastTheEnd", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[BlockAt(db, 2)], 9); }, -1, 0,
     Code::kCorruption, "past the end"},
    {"TooManyRecordsInBlock", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[BlockAt(db, 2) + 4], 394 * 9); }, -1, 0,
     Code::kCorruption, "claims 10 records"},
    {"RecordOffsetNotAMultiple", kCustomer,
     [](std::string& db, std::string&) { PutU16LE(&db[BlockAt(db, 2) + 4], 100); }, -1, 0,
     Code::kCorruption, "multiple"},
    // The engine writes whole blocks: a block cut short by the end of the
    // file is damage, whether the cut is in its records or in its unused tail.
    {"LastBlockCutInItsRecords", kCustomer,
     [](std::string& db, std::string&) { db.resize(BlockAt(db, 4) + 6 + 394 + 100); }, -1, 0,
     Code::kCorruption, "Block 4 of the chain is cut short by the end of the file"},
    {"LastBlockCutInItsUnusedTail", kCustomer,
     [](std::string& db, std::string&) { db.resize(db.size() - 10); }, -1, 0, Code::kCorruption,
     "Block 4 of the chain is cut short"},
    {"OnlyBlockCutSixBytesIn", kTypSammlung,
     [](std::string& db, std::string&) { db.resize(BlockAt(db, 1) + 6); }, -1, 0,
     Code::kCorruption, "Block 1 of the chain is cut short"},
    // BLOB damage: the table opens; the one value fails.
    {"MissingMb", kMemo, [](std::string&, std::string& mb) { mb.clear(); }, 0, 1, Code::kNotFound,
     "BLOB file memo.mb is missing"},
    {"MbTruncated", kMemo, [](std::string&, std::string& mb) { mb.resize(4096); }, 0, 1,
     Code::kCorruption, "outside the file"},
    {"OffsetPastMbEnd", kMemo,
     [](std::string& db, std::string&) { PutU32LE(&db[MemoDescriptor(db, 0)], 0x00100000 | 0x3F); },
     0, 1, Code::kCorruption, "outside the file"},
    {"OffsetIntoMbHeader", kMemo,
     [](std::string& db, std::string&) { PutU32LE(&db[MemoDescriptor(db, 0)], 0x3F); }, 0, 1,
     Code::kCorruption, "memo.mb"},
    {"SlotIndexTooLarge", kMemo,
     [](std::string& db, std::string&) { db[MemoDescriptor(db, 0)] = 0x40; }, 0, 1,
     Code::kCorruption, "slot 64"},
    {"ModNumberDiffers", kMemo,
     [](std::string& db, std::string&) { PutU16LE(&db[MemoDescriptor(db, 0) + 8], 77); }, 0, 1,
     Code::kCorruption, "modification number"},
    {"LengthDiffers", kMemo,
     [](std::string& db, std::string&) { PutU32LE(&db[MemoDescriptor(db, 0) + 4], 554); }, 0, 1,
     Code::kCorruption, "554"},
    {"SlotFreed", kMemo,
     [](std::string& db, std::string& mb) {
       const uint32_t off = paradox::GetU32LE(&db[MemoDescriptor(db, 0)]);
       mb[(off & ~0xFFu) + 0x0C + 5 * (off & 0xFF)] = 0;
     },
     0, 1, Code::kCorruption, "is free"},
    {"SlotRunsPastBlock", kMemo,
     [](std::string& db, std::string& mb) {
       const uint32_t off = paradox::GetU32LE(&db[MemoDescriptor(db, 0)]);
       mb[(off & ~0xFFu) + 0x0C + 5 * (off & 0xFF)] = static_cast<char>(0xFF);
     },
     0, 1, Code::kCorruption, "past the end of its block"},
    {"InlineLongerThanLeader", kMemo,
     [](std::string& db, std::string&) { PutU32LE(&db[MemoDescriptor(db, 1) + 4], 241); }, 1, 1,
     Code::kCorruption, "leader"},
    {"SingleBlobWrongType", kCustomer,
     [](std::string& db, std::string& mb) {
       mb[paradox::GetU32LE(&db[CustomerDescriptor(db, 3)]) & ~0xFFu] = 4;
     },
     3, 8, Code::kCorruption, "not a BLOB block"},
    {"SingleBlobLongerThanRun", kCustomer,
     [](std::string& db, std::string& mb) {
       const uint32_t off = paradox::GetU32LE(&db[CustomerDescriptor(db, 3)]) & ~0xFFu;
       PutU16LE(&mb[off + 1], 1);
     },
     3, 8, Code::kCorruption, "past the end"},
    {"SingleBlobPastFileEnd", kCustomer,
     [](std::string& db, std::string& mb) {
       mb.resize((paradox::GetU32LE(&db[CustomerDescriptor(db, 3)]) & ~0xFFu) + 4096);
     },
     3, 8, Code::kCorruption, "past the end"},
};

class DamagedTableTest : public testing::TestWithParam<Damage> {};

TEST_P(DamagedTableTest, GivesAClearError) {
  const Damage& d = GetParam();
  REQUIRE_SAMPLE(source, d.table);
  testing_support::TempDir dir;
  const std::string db_path = testing_support::CopyTable(source, dir.path());
  std::string mb_path = db_path.substr(0, db_path.size() - 2);
  mb_path += db_path.back() == 'b' ? "mb" : "MB";
  std::string db = testing_support::ReadFileBytes(db_path);
  std::string mb = testing_support::ReadFileBytes(mb_path);
  d.damage(db, mb);
  testing_support::WriteFileBytes(db_path, db);
  if (mb.empty()) {
    std::remove(mb_path.c_str());
  } else {
    testing_support::WriteFileBytes(mb_path, mb);
  }

  std::unique_ptr<paradox::Table> t;
  paradox::Status s = testing_support::OpenTable(db_path, &t);
  if (d.record < 0) {
    EXPECT_EQ(s.code(), d.code) << s.message();
    EXPECT_NE(s.message().find(d.message), std::string::npos) << s.message();
    return;
  }
  ASSERT_TRUE(s.ok()) << s.message();
  std::string record, bytes;
  ASSERT_TRUE(t->ReadRecord(d.record, &record).ok());
  s = t->ReadBlob(record, d.field, &bytes);
  EXPECT_EQ(s.code(), d.code) << s.message();
  EXPECT_NE(s.message().find(d.message), std::string::npos) << s.message();
  // The rest of the record still decodes.
  for (size_t f = 0; f < t->fields().size(); ++f) {
    paradox::Value v;
    EXPECT_TRUE(t->DecodeValue(record, static_cast<int>(f), &v).ok());
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedTableTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

TEST(DamagedTableTest, MissingMbLeavesTheRestReadable) {
  REQUIRE_SAMPLE(source, kCustomer);
  testing_support::TempDir dir;
  const std::string db_path = testing_support::CopyTable(source, dir.path());
  std::remove((db_path.substr(0, db_path.size() - 2) + "MB").c_str());
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(db_path, &t).ok());
  std::string record, bytes;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  // r0 is inline: it needs no .MB.
  ASSERT_TRUE(t->ReadBlob(record, 8, &bytes).ok());
  EXPECT_EQ(bytes.size(), 32u);
  ASSERT_TRUE(t->ReadRecord(1, &record).ok());
  paradox::Status s = t->ReadBlob(record, 8, &bytes);
  EXPECT_TRUE(s.IsNotFound());
  EXPECT_EQ(s.message(), "BLOB file CUSTOMER.MB is missing");
}

TEST(DamagedTableTest, MissingTableIsNotFound) {
  testing_support::TempDir dir;
  std::unique_ptr<paradox::Table> t;
  paradox::Status s = testing_support::OpenTable(dir.File("nothing.db"), &t);
  EXPECT_TRUE(s.IsNotFound()) << s.message();
  EXPECT_NE(s.message().find("nothing.db"), std::string::npos);
}

}  // namespace
