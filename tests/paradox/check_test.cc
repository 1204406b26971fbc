// The table check: every sample passes, encrypted tables are reported, and
// each kind of damage on a copy is found.
#include <gtest/gtest.h>

#include <functional>

#include "paradox/check.h"
#include "paradox/coding.h"
#include "tests/support/folded_index.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;

const char* const kSamples[] = {
    "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "paradoxdriver/db/HERCULES.DB",
    "paradoxdriver/db/CUSTOMER.DB",             "paradoxdriver/fields/fmemo.db",
    "paradoxdriver/fields/bytes.db",            "paradoxdriver/fields/ole.db",
    "paradoxdriver/fields/graphic240.db",       "paradoxdriver/fields/memo.db",
    "openlp/easyworshipsongs/Songs.DB",         "paradox-reader/data/testtab.DB",
    "rparadox/extdata/TypSammlung.DB",          "rparadox/extdata/biolife.db",
    "rparadox/extdata/empty.db",
};

class SampleCheck : public testing::TestWithParam<const char*> {};

TEST_P(SampleCheck, Passes) {
  REQUIRE_SAMPLE(path, GetParam());
  EXPECT_EQ(CheckProblems(path), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleCheck, testing::ValuesIn(kSamples));

TEST(Check, ReportsEncryptedTables) {
  REQUIRE_SAMPLE(path, "paradoxdriver/encrypt/encryptedmemo.db");
  std::vector<std::string> problems;
  EXPECT_TRUE(paradox::CheckTable(path, &problems).IsEncrypted());
}

struct Damage {
  const char* name;
  const char* sample;
  const char* ext;  // the file to damage
  std::function<void(std::string&)> damage;
  const char* expected;  // fragment of one problem line
};

std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }

// CUSTOMER: 2 KiB blocks of 5 records (488 bytes), Comments M110 at 280, descriptor at 380.
// memo.db: M250 at 4, record 0 in the .MB (sub-allocated), descriptor at 244.
const Damage kDamages[] = {
    {"RecordCount", "paradoxdriver/db/CUSTOMER.DB", "DB",
     [](std::string& f) { paradox::PutU32LE(f.data() + 6, 21); }, "records, header says 21"},
    {"ChainLoop", "paradoxdriver/db/CUSTOMER.DB", "DB",
     [](std::string& f) { paradox::PutU16LE(f.data() + 0x800 + 2048, 1); }, "loops"},
    {"BlockCountInChain", "paradoxdriver/db/CUSTOMER.DB", "DB",
     [](std::string& f) { paradox::PutU16LE(f.data() + 0x0A, 3); }, "header says 3"},
    {"OnlyBlockCutSixBytesIn", "rparadox/extdata/TypSammlung.DB", "DB",
     [](std::string& f) { f.resize(0x800 + 6); }, "Block 1 is cut short by the end of the file"},
    {"UnusedTailCut", "paradoxdriver/db/CUSTOMER.DB", "DB",
     [](std::string& f) { f.resize(f.size() - 10); }, "file size 10230 does not fit 4 blocks"},
    {"BlobLength", "paradoxdriver/fields/memo.db", "db",
     [](std::string& f) { f[0x800 + 6 + 4 + 244] ^= 1; }, "length"},
    {"BlobMod", "paradoxdriver/fields/memo.db", "db",
     [](std::string& f) { f[0x800 + 6 + 4 + 248] ^= 1; }, "modification number"},
    {"StaleLeader", "paradoxdriver/fields/memo.db", "db",
     [](std::string& f) { f[0x800 + 6 + 4] ^= 1; }, "leader"},
    {"MbFreeAmount", "paradoxdriver/fields/memo.db", "mb",
     [](std::string& f) { f[0x38 + 4] ^= 1; }, "free chunks"},
    {"MbFreeEntryTwice", "paradoxdriver/fields/memo.db", "mb",
     [](std::string& f) { f.replace(0x38 + 6, 6, f.substr(0x38, 6)); }, "listed twice"},
    {"MbFreeRunsOverlap", "paradoxdriver/fields/memo.db", "mb",
     [](std::string& f) {
       paradox::PutU32LE(f.data() + 0x38 + 6, 0 | 3);  // a run from 0 over the block at 0x1000
       paradox::PutU16LE(f.data() + 0x38 + 10, 2);
     },
     "overlaps"},
    // A header block marked as a free run, listed as one: the walk over the
    // listed run must still end.
    {"MbFreeRunAtTheHeaderBlock", "paradoxdriver/fields/memo.db", "mb",
     [](std::string& f) {
       f[0] = 4;
       paradox::PutU32LE(f.data() + 0x38, 0 | 3);
       paradox::PutU16LE(f.data() + 0x38 + 4, 1);
     },
     "not a free run of 1 blocks"},
    {"PrimaryIndexCount", "paradoxdriver/db/CUSTOMER.DB", "PX",
     [](std::string& f) { f[0x800 + 6 + 4 + 3] ^= 1; }, "does not match"},
    {"SecondaryBlkNum", "paradoxdriver/db/CUSTOMER.DB", "X06",
     [](std::string& f) {
       // First entry: City(15) CustNo(4) Blk Num(2); the table has blocks 1 to 4.
       f[0x800 + 6 + 20] ^= 0x40;
     },
     "Blk Num 67 names no block of the table"},
    {"SecondaryValue", "paradoxdriver/db/CUSTOMER.DB", "X06",
     [](std::string& f) { f[0x800 + 6] ^= 0x20; }, "differs from the record's field value"},
    {"SecondaryOutOfDate", "paradoxdriver/db/CUSTOMER.DB", "X06",
     [](std::string& f) { f[0x2E] ^= 1; }, "out of date"},
    {"YCount", "paradoxdriver/db/CUSTOMER.DB", "Y06",
     [](std::string& f) { f[0x800 + 6 + 19 + 2 + 1] ^= 1; }, "does not match"},
};

class DamagedCheck : public testing::TestWithParam<Damage> {};

TEST_P(DamagedCheck, IsReported) {
  const Damage& d = GetParam();
  REQUIRE_SAMPLE(src, d.sample);
  testing_support::TempDir dir;
  std::string db = testing_support::CopyTable(src, dir.path());
  std::string target = db.substr(0, db.find_last_of('.') + 1) + d.ext;
  std::string bytes = testing_support::ReadFileBytes(target);
  ASSERT_FALSE(bytes.empty());
  d.damage(bytes);
  testing_support::WriteFileBytes(target, bytes);
  auto problems = CheckProblems(db);
  bool found = false;
  for (const auto& p : problems) found = found || p.find(d.expected) != std::string::npos;
  EXPECT_TRUE(found) << "problems: " << testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedCheck, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return i.param.name; });

// Blk Num is a hint: one naming another block of the table (the record
// moved there) is no damage.
TEST(Check, StaleBlkNumHintIsNoDamage) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  const std::string x = db.substr(0, db.size() - 2) + "X06";
  std::string bytes = testing_support::ReadFileBytes(x);
  const size_t last_blk = 0x800 + 6 + 21 * 19 + 19;  // entry 20 (Soquel, CustNo 19, block 4)
  ASSERT_EQ(paradox::GetRecordInt(bytes.data() + last_blk, 2), 4);
  paradox::PutRecordInt(bytes.data() + last_blk, 2, 3);
  testing_support::WriteFileBytes(x, bytes);
  EXPECT_EQ(CheckProblems(db), std::vector<std::string>());
}

TEST(Check, CaseInsensitiveIndexIsComparedAsItFoldsItsValues) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string db = testing_support::FoldedCustomerCopy(dir);
  EXPECT_EQ(CheckProblems(db), std::vector<std::string>());

  // Damage is still found: a wrong letter, and one entry left unfolded
  // among folded ones.
  const std::string x = db.substr(0, db.size() - 2) + "X06";
  std::string bytes = testing_support::ReadFileBytes(x);
  bytes[0x800 + 6 + 21 * 3] = 'X';  // entry 4: "XOS GATOS"
  bytes.replace(0x800 + 6 + 21 * 9, 10, "Santa Cruz");  // entry 10 as the record has it
  testing_support::WriteFileBytes(x, bytes);
  EXPECT_EQ(CheckProblems(db), (std::vector<std::string>{
                                   "CUSTOMER.X06 entry 4: differs from the record's field value",
                                   "CUSTOMER.X06 entry 10: differs from the record's field value"}));
}

}  // namespace
