// BLOB values: inline, sub-allocated and single-block values of the
// samples, and the leader/data agreement over every value.
#include <gtest/gtest.h>

#include "tests/support/samples.h"
#include "tests/support/table_helpers.h"

namespace {

using testing_support::Hex;

struct BlobCase {
  const char* table;
  int record;
  const char* field;
  int length;          // -1 = NULL
  const char* prefix;  // expected first bytes, as hex; "" = not checked
  const char* text;    // expected start as UTF-8 text in the used code page; "" = not checked
};

std::ostream& operator<<(std::ostream& os, const BlobCase& c) {
  return os << c.table << " r" << c.record << " " << c.field;
}

const BlobCase kBlobs[] = {
    {"paradoxdriver/fields/memo.db", 0, "MEMO", 555, "", ""},
    {"paradoxdriver/fields/memo.db", 1, "MEMO", 12, "", "0123456789"},  // inline
    {"paradoxdriver/fields/fmemo.db", 0, "FMEMO", 169, "07 00 00 00", ""},
    {"paradoxdriver/fields/fmemo.db", 1, "FMEMO", 726, "07 00 00 00", ""},
    {"paradoxdriver/fields/graphic240.db", 0, "Graph", 20086,
     "01 00 00 01 6e 4e 00 00 42 4d 6e 4e", ""},
    {"paradoxdriver/fields/ole.db", 0, "OLE", 365928, "01 00 00 02 60 95 05 00 01 00 50 61", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 0, "Comments", 32, "", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 1, "Comments", 518, "", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 2, "Comments", 318, "", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 3, "Comments", 56864, "", ""},  // own block run
    {"paradoxdriver/db/CUSTOMER.DB", 4, "Comments", 426, "", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 5, "Comments", -1, "", ""},
    {"paradoxdriver/db/CUSTOMER.DB", 19, "Comments", -1, "", ""},
    {"paradoxdriver/db/HERCULES.DB", 0, "HTML", 62, "", ""},
    {"paradoxdriver/db/HERCULES.DB", 1, "HTML", 106, "", ""},
    {"paradoxdriver/db/HERCULES.DB", 10, "HTML", 98, "", ""},
    {"paradoxdriver/db/HERCULES.DB", 18, "HTML", 537, "", ""},
    {"paradoxdriver/db/HERCULES.DB", 19, "HTML", 409, "", ""},
    {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", 0, "Note", 430, "cf f0 e8 20 f0 e0 e7 f0", ""},
    {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", 1, "Note", 56, "", ""},
    {"rparadox/extdata/biolife.db", 0, "Notes", 701, "", ""},
    {"rparadox/extdata/biolife.db", 1, "Notes", 334, "", ""},
    {"rparadox/extdata/biolife.db", 3, "Notes", 350, "", ""},
    {"rparadox/extdata/biolife.db", 0, "Graphic", 38886, "01 00 00 01 de 97 00 00 42 4d de 97", ""},
    {"rparadox/extdata/biolife.db", 27, "Graphic", 38886, "01 00 00 01 de 97 00 00 42 4d de 97", ""},
    {"rparadox/extdata/TypSammlung.DB", 2, "Memo", 40, "",
     "Dies ist eine Memo im 'Fünften Datensat'"},
    {"rparadox/extdata/TypSammlung.DB", 0, "Memo", -1, "", ""},
    {"rparadox/extdata/TypSammlung.DB", 0, "Binär", -1, "", ""},
    {"paradox-reader/data/testtab.DB", 0, "BYTES", 1, "31", ""},
    {"paradox-reader/data/testtab.DB", 1, "BYTES", -1, "", ""},
    {"paradox-reader/data/testtab.DB", 0, "MEMO", 3, "", "111"},
    {"paradox-reader/data/testtab.DB", 1, "MEMO", 3, "", "222"},
    {"paradox-reader/data/testtab.DB", 3, "MEMO", -1, "", ""},
    {"openlp/easyworshipsongs/Songs.DB", 0, "Words", 3069, "", "{\\rtf1"},
    {"openlp/easyworshipsongs/Songs.DB", 1, "Words", 3110, "", "{\\rtf1"},
    {"openlp/easyworshipsongs/Songs.DB", 2, "Words", 4892, "", "{\\rtf1"},
    {"openlp/easyworshipsongs/Songs.DB", 0, "BK Bitmap", -1, "", ""},
};

class BlobTest : public testing::TestWithParam<BlobCase> {};

TEST_P(BlobTest, ReadsTheExactValue) {
  const BlobCase& c = GetParam();
  REQUIRE_SAMPLE(path, c.table);
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(path, &t).ok());
  const int field = t->FieldIndex(c.field);
  ASSERT_GE(field, 0);
  std::string record, bytes;
  ASSERT_TRUE(t->ReadRecord(c.record, &record).ok());
  paradox::Value v;
  ASSERT_TRUE(t->DecodeValue(record, field, &v).ok());
  paradox::Status s = t->ReadBlob(record, field, &bytes);
  ASSERT_TRUE(s.ok()) << s.message();
  if (c.length < 0) {
    EXPECT_TRUE(v.is_null());
    EXPECT_TRUE(bytes.empty());
    return;
  }
  EXPECT_EQ(v.kind, paradox::Value::Kind::kBlob);
  EXPECT_EQ(v.integer, c.length);
  EXPECT_EQ(bytes.size(), static_cast<size_t>(c.length));
  const std::string prefix = c.prefix;
  if (!prefix.empty()) { EXPECT_EQ(Hex(bytes, (prefix.size() + 1) / 3), prefix); }
  const std::string text = c.text;
  if (!text.empty()) { EXPECT_EQ(t->code_page().ToUtf8(bytes).substr(0, text.size()), text); }
}

INSTANTIATE_TEST_SUITE_P(Samples, BlobTest, testing::ValuesIn(kBlobs));

// Over every BLOB value of every sample: the value resolves, its length is
// the descriptor's, and a value kept in the .MB starts with the leader
// (graphics: the leader copies the bytes after the 8-byte prefix).
TEST(BlobTest, EveryValueResolvesAndAgreesWithItsLeader) {
  const char* tables[] = {"paradoxdriver/fields/memo.db",       "paradoxdriver/fields/fmemo.db",
                          "paradoxdriver/fields/graphic240.db", "paradoxdriver/fields/ole.db",
                          "paradoxdriver/db/CUSTOMER.DB",       "paradoxdriver/db/HERCULES.DB",
                          "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB",
                          "rparadox/extdata/biolife.db",        "rparadox/extdata/TypSammlung.DB",
                          "paradox-reader/data/testtab.DB",     "openlp/easyworshipsongs/Songs.DB"};
  int values = 0;
  for (const char* rel : tables) {
    const std::string path = testing_support::SamplePath(rel);
    if (path.empty()) continue;
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(testing_support::OpenTable(path, &t).ok()) << rel;
    std::string record, bytes;
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      ASSERT_TRUE(t->ReadRecord(r, &record).ok());
      for (size_t f = 0; f < t->fields().size(); ++f) {
        const paradox::Field& field = t->fields()[f];
        if (!field.is_blob()) continue;
        paradox::Value v;
        ASSERT_TRUE(t->DecodeValue(record, static_cast<int>(f), &v).ok());
        paradox::Status s = t->ReadBlob(record, static_cast<int>(f), &bytes);
        ASSERT_TRUE(s.ok()) << rel << " r" << r << " " << field.name << ": " << s.message();
        if (v.is_null()) continue;
        ++values;
        ASSERT_EQ(bytes.size(), static_cast<size_t>(v.integer)) << rel << " r" << r;
        const std::string leader = record.substr(field.offset, field.leader_size());
        const std::string data =
            field.type == paradox::FieldType::kGraphic && bytes.size() >= 8 ? bytes.substr(8) : bytes;
        const size_t n = std::min(leader.size(), data.size());
        EXPECT_EQ(Hex(leader, n), Hex(data, n)) << rel << " r" << r << " " << field.name;
      }
    }
  }
  if (values == 0) GTEST_SKIP() << "samples not found";
}

TEST(BlobTest, CodePageOverrideDecodesNote1251AsCyrillic) {
  REQUIRE_SAMPLE(path, "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB");
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(path, &t, 1251).ok());
  EXPECT_EQ(t->info().used_code_page, 1251);
  EXPECT_EQ(t->info().code_page, 936);
  std::string record, bytes;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  ASSERT_TRUE(t->ReadBlob(record, t->FieldIndex("note"), &bytes).ok());
  const std::string expected = "При разработке электронных сервисов";
  EXPECT_EQ(t->code_page().ToUtf8(bytes).substr(0, expected.size()), expected);
}

TEST(BlobTest, NonBlobFieldsAndBadFieldNumbersAreRefused) {
  REQUIRE_SAMPLE(path, "paradoxdriver/fields/memo.db");
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(path, &t).ok());
  std::string record, bytes;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  EXPECT_EQ(t->ReadBlob(record, 0, &bytes).code(), paradox::Status::Code::kInvalidArgument);
  EXPECT_EQ(t->ReadBlob(record, 7, &bytes).code(), paradox::Status::Code::kInvalidArgument);
  EXPECT_EQ(t->ReadBlob("short", 1, &bytes).code(), paradox::Status::Code::kInvalidArgument);
  paradox::Value v;
  EXPECT_EQ(t->DecodeValue(record, -1, &v).code(), paradox::Status::Code::kInvalidArgument);
}

}  // namespace
