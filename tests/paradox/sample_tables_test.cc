// Header facts of every sample table: version, keys, code pages, block
// size, record counts and the field list.
#include <gtest/gtest.h>

#include "paradox/field_descriptor.h"
#include "tests/support/samples.h"
#include "tests/support/table_helpers.h"

namespace {

using testing_support::OpenTable;

// Each SampleCase row holds the facts expected of one sample file, and the parameterized test
// opens that file and compares its header, field layout and record count with the row. It then
// reads and decodes the whole table, checking that each step succeeds but not what the values are.
// The remaining tests need no row: they open files that must be refused, each with its own kind of
// error, and look fields up by name.
struct SampleCase {
  const char* path;
  const char* version;
  int key_fields;  // 0 = unkeyed (file type 2)
  int header_code_page;
  int used_code_page;
  int block_size;
  int records;
  int field_count;
  const char* first_fields;  // "Name:Letter+size ..." for the leading fields
};

// Lets GoogleTest print the path when a case fails; without it the parameter would be shown as raw
// bytes.
std::ostream& operator<<(std::ostream& os, const SampleCase& c) { return os << c.path; }

// field_count covers the whole table, while first_fields may stop early: Songs.DB has 45 fields
// and lists four. The text must end exactly where a field ends, since the test adds whole fields
// to its listing.
const SampleCase kSamples[] = {
    {"openlp/easyworshipsongs/Songs.DB", "7.0", 2, 437, 437, 4096, 3, 45,
     "Title:A50 Author:A50 RecID:I4 Text Percentage Bottom:S2"},
    {"paradox-reader/data/testtab.DB", "5.0", 1, 1252, 1252, 2048, 5, 14,
     "ID:+4 ALPHA:A5 NUMBER:N8 MONEY:$8 SHORT:S2 LONG:I4 BCD:#2 DATE:D4 TIME:T4 TIMESTAMP:@8 "
     "LOGICAL:L1 BINARY:Y5 BYTES:B10 MEMO:M11"},
    // The header says 936, which the engine does not carry: the fallback is 1252.
    {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "7.0", 1, 936, 1252, 2048, 2, 2,
     "Id:+4 Note:M60"},
    {"paradoxdriver/db/CUSTOMER.DB", "7.0", 1, 1252, 1252, 2048, 20, 10,
     "CustNo:+4 FirstName:A51 LastName:A50 EMail:A100 Street:A30 City:A15 State/Prov:A20 "
     "Zip/Postal Code:A10 Comments:M110 DateEntered:D4"},
    {"paradoxdriver/db/HERCULES.DB", "7.0", 1, 1252, 1252, 2048, 20, 2, "TEMPLATE:A80 HTML:M110"},
    {"paradoxdriver/fields/bytes.db", "5.0", 0, 850, 850, 2048, 1, 1, "BYTES:Y255"},
    {"paradoxdriver/fields/fmemo.db", "5.0", 1, 850, 850, 2048, 2, 2, "Id:+4 FMEMO:F10"},
    {"paradoxdriver/fields/graphic240.db", "5.0", 1, 850, 850, 2048, 1, 2, "Id:+4 Graph:G250"},
    {"paradoxdriver/fields/memo.db", "5.0", 1, 850, 850, 2048, 2, 2, "Id:+4 MEMO:M250"},
    {"paradoxdriver/fields/ole.db", "5.0", 1, 850, 850, 2048, 1, 2, "Id:+4 OLE:O10"},
    {"rparadox/extdata/TypSammlung.DB", "7.0", 2, 1252, 1252, 2048, 5, 14,
     "Alpha:A30 Numerisch:N8 Währung:$8 Integer kurz:S2 Integer lang:I4 BCD:#6 Datum:D4 "
     "Zeit:T4 Datum/Zeit:@8 Memo:M11 Logisch:L1 Zähler:+4 Binär:B10 Bytes:Y255"},
    {"rparadox/extdata/biolife.db", "4.0", 1, 437, 437, 2048, 28, 8,
     "Species No:N8 Category:A15 Common_Name:A30 Species Name:A40 Length (cm):N8 "
     "Length_In:N8 Notes:M60 Graphic:G10"},
    {"rparadox/extdata/empty.db", "7.0", 0, 1252, 1252, 2048, 0, 7,
     "ID:I4 ScientificName:A30 CommonName:A30 Order:A20 Genus:A20 Notes:M20 Picture:G11"},
};

class SampleTableTest : public testing::TestWithParam<SampleCase> {};

TEST_P(SampleTableTest, HeaderAndFieldsMatchTheKnownFacts) {
  const SampleCase& c = GetParam();
  REQUIRE_SAMPLE(path, c.path);
  std::unique_ptr<paradox::Table> t;
  paradox::Status s = OpenTable(path, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  const paradox::TableInfo& info = t->info();
  EXPECT_EQ(info.version, c.version);
  EXPECT_EQ(info.keyed, c.key_fields > 0);
  // The file type follows from the key: 0 for a keyed table, 2 for an unkeyed one, so a row needs
  // only key_fields.
  EXPECT_EQ(info.file_type, c.key_fields > 0 ? 0 : 2);
  EXPECT_EQ(info.key_fields, c.key_fields);
  EXPECT_EQ(info.code_page, c.header_code_page);
  EXPECT_EQ(info.used_code_page, c.used_code_page);
  EXPECT_EQ(t->code_page().number(), c.used_code_page);
  EXPECT_EQ(info.block_size, static_cast<uint32_t>(c.block_size));
  EXPECT_EQ(t->record_count(), static_cast<uint64_t>(c.records));
  EXPECT_EQ(info.num_records, static_cast<uint32_t>(c.records));
  EXPECT_FALSE(info.encrypted);

  ASSERT_EQ(t->fields().size(), static_cast<size_t>(c.field_count));
  std::string listed;
  uint32_t offset = 0;
  for (const paradox::Field& f : t->fields()) {
    // Fields lie back to back: each starts at the sum of the widths before it, and after the loop
    // that sum must equal the record size.
    EXPECT_EQ(f.offset, offset) << f.name;
    offset += f.width;
    // Stops the listing once it is as long as the expected text, but only after the offset check,
    // which still runs for the later fields. For "Id:+4 Note:M60" the listing grows to 5 and then
    // 14 characters.
    if (listed.size() >= std::string(c.first_fields).size()) continue;
    if (!listed.empty()) listed += ' ';
    // Blob and BCD fields are listed by their declared size, the others by the bytes they take in
    // the record.
    listed += f.name + ":" + paradox::FieldTypeLetter(f.type) + std::to_string(f.is_blob() || f.type == paradox::FieldType::kBcd ? f.size : f.width);
  }
  EXPECT_EQ(listed, c.first_fields);
  EXPECT_EQ(offset, info.record_size);

  // Every record can be read and every field decoded.
  std::string record;
  for (uint64_t r = 0; r < t->record_count(); ++r) {
    ASSERT_TRUE(t->ReadRecord(r, &record).ok());
    ASSERT_EQ(record.size(), info.record_size);
    for (size_t f = 0; f < t->fields().size(); ++f) {
      paradox::Value v;
      EXPECT_TRUE(t->DecodeValue(record, static_cast<int>(f), &v).ok());
    }
  }
  // Record numbers start at 0, so the count itself is the first one past the end. For the empty
  // table this is record 0.
  EXPECT_FALSE(t->ReadRecord(t->record_count(), &record).ok());
}

// With no name generator the cases are numbered by their place in kSamples, so a row inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Samples, SampleTableTest, testing::ValuesIn(kSamples));

TEST(SampleTableTest, EncryptedTablesAreRefusedWithTheirOwnError) {
  for (const char* rel : {"paradoxdriver/encrypt/encrypted35.db",
                          "paradoxdriver/encrypt/encryptedmemo.db"}) {
    REQUIRE_SAMPLE(path, rel);
    std::unique_ptr<paradox::Table> t;
    paradox::Status s = OpenTable(path, &t);
    EXPECT_TRUE(s.IsEncrypted()) << rel << ": " << s.message();
    EXPECT_NE(s.message().find("password"), std::string::npos);
    // A refused open must leave the caller without a table object.
    EXPECT_EQ(t, nullptr);
  }
}

TEST(SampleTableTest, IndexFilesAreNotTables) {
  for (const char* rel : {"paradox-reader/data/testtab.PX", "paradox-reader/data/testtab.XG0",
                          "paradoxdriver/db/CUSTOMER.Y06"}) {
    REQUIRE_SAMPLE(path, rel);
    std::unique_ptr<paradox::Table> t;
    paradox::Status s = OpenTable(path, &t);
    // Compares the exact code, so an open that fails for another reason does not pass.
    EXPECT_EQ(s.code(), paradox::Status::Code::kNotATable) << rel << ": " << s.message();
  }
}

TEST(SampleTableTest, FieldIndexIgnoresCaseAndTakesTheFirstMatch) {
  REQUIRE_SAMPLE(path, "rparadox/extdata/TypSammlung.DB");
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(OpenTable(path, &t).ok());
  EXPECT_EQ(t->FieldIndex("Alpha"), 0);
  EXPECT_EQ(t->FieldIndex("ALPHA"), 0);
  EXPECT_EQ(t->FieldIndex("währung"), 2);
  // Ä and ä lie outside ASCII, so ignoring case has to cover more than A to Z.
  EXPECT_EQ(t->FieldIndex("WÄHRUNG"), 2);
  EXPECT_EQ(t->FieldIndex("integer KURZ"), 3);
  // The whole name must match: "Integer kurz" and "Integer lang" both begin with this word, yet
  // neither is found.
  EXPECT_EQ(t->FieldIndex("Integer"), -1);
  EXPECT_EQ(t->FieldIndex(""), -1);
}

}  // namespace
