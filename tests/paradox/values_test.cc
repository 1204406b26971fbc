// Field values: known values of the samples, the byte encodings of the
// format, and encode(decode(bytes)) == bytes over every sample field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "paradox/value_codec.h"
#include "tests/support/samples.h"
#include "tests/support/table_helpers.h"

namespace {

using paradox::Field;
using paradox::FieldType;
using paradox::Value;
using testing_support::Describe;
using K = Value::Kind;

struct KnownValue {
  const char* table;
  int record;
  const char* field;
  const char* expected;
};

std::ostream& operator<<(std::ostream& os, const KnownValue& c) {
  return os << c.table << " r" << c.record << " " << c.field;
}

constexpr const char* kTesttab = "paradox-reader/data/testtab.DB";
constexpr const char* kTyp = "rparadox/extdata/TypSammlung.DB";

const KnownValue kKnownValues[] = {
    {kTesttab, 0, "ID", "int:1"},
    {kTesttab, 0, "ALPHA", "text:AAA"},
    {kTesttab, 0, "NUMBER", "float:111.11"},
    {kTesttab, 1, "NUMBER", "float:-222.22"},
    {kTesttab, 1, "MONEY", "float:-222.22"},
    {kTesttab, 1, "SHORT", "int:-222"},
    {kTesttab, 1, "LONG", "int:-222"},
    {kTesttab, 1, "BCD", "bcd:-222.22"},
    {kTesttab, 0, "BCD", "bcd:111.11"},
    {kTesttab, 0, "DATE", "date:2011-11-11"},
    {kTesttab, 1, "DATE", "date:2022-12-22"},
    {kTesttab, 0, "TIME", "time:11:11:11.000"},
    {kTesttab, 0, "TIMESTAMP", "ts:2011-11-11 11:11:11.000"},
    {kTesttab, 0, "LOGICAL", "bool:true"},
    {kTesttab, 1, "LOGICAL", "bool:false"},
    {kTesttab, 0, "MEMO", "blob:3"},
    {kTesttab, 0, "BYTES", "blob:1"},
    {kTesttab, 1, "BYTES", "NULL"},
    // Record 4 is a row of NULLs, apart from its key and name.
    {kTesttab, 3, "NUMBER", "NULL"},
    {kTesttab, 3, "MONEY", "NULL"},
    {kTesttab, 3, "SHORT", "NULL"},
    {kTesttab, 3, "LONG", "NULL"},
    {kTesttab, 3, "BCD", "NULL"},
    {kTesttab, 3, "DATE", "NULL"},
    {kTesttab, 3, "TIME", "NULL"},
    {kTesttab, 3, "TIMESTAMP", "NULL"},
    {kTesttab, 3, "LOGICAL", "NULL"},
    {kTesttab, 3, "MEMO", "NULL"},
    {kTyp, 2, "Alpha", "text:Fünfter Datensatz"},
    {kTyp, 2, "Währung", "float:13.002"},
    {kTyp, 2, "Datum", "date:-366"},  // day numbers <= 0 exist and must not break anything
    {kTyp, 2, "BCD", "bcd:13.123457"},
    {kTyp, 2, "Memo", "blob:40"},
    {kTyp, 3, "Numerisch", "float:0"},  // zero is not NULL
    {kTyp, 3, "Integer kurz", "int:0"},
    {kTyp, 3, "BCD", "bcd:0.000000"},
    {kTyp, 4, "BCD", "bcd:-40.000000"},
    {kTyp, 4, "Datum", "date:1999-09-09"},
    {kTyp, 0, "Datum", "date:1970-01-01"},
    {kTyp, 1, "BCD", "NULL"},  // stored as 06 00..00: bit 6 clear
    {kTyp, 1, "Logisch", "bool:false"},
    {kTyp, 4, "Zähler", "int:2"},
    {"rparadox/extdata/biolife.db", 0, "Species No", "float:90020"},
    {"rparadox/extdata/biolife.db", 0, "Common_Name", "text:Clown Triggerfish"},
    {"paradoxdriver/db/CUSTOMER.DB", 0, "DateEntered", "date:1996-02-02"},
};

class KnownValueTest : public testing::TestWithParam<KnownValue> {};

TEST_P(KnownValueTest, DecodesToTheKnownValue) {
  const KnownValue& c = GetParam();
  REQUIRE_SAMPLE(path, c.table);
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(path, &t).ok());
  const int field = t->FieldIndex(c.field);
  ASSERT_GE(field, 0) << c.field;
  std::string record;
  ASSERT_TRUE(t->ReadRecord(c.record, &record).ok());
  Value v;
  ASSERT_TRUE(t->DecodeValue(record, field, &v).ok());
  std::string got = Describe(*t, v);
  if (std::string(c.expected).rfind("date:-", 0) == 0) got = "date:" + std::to_string(v.integer);
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, KnownValueTest, testing::ValuesIn(kKnownValues));

// Every non-BLOB value of every sample encodes back to the bytes it came from.
TEST(ValueCodecTest, SampleValuesRoundTrip) {
  const char* tables[] = {kTesttab,
                          kTyp,
                          "rparadox/extdata/biolife.db",
                          "paradoxdriver/db/CUSTOMER.DB",
                          "paradoxdriver/fields/bytes.db",
                          "openlp/easyworshipsongs/Songs.DB"};
  int checked = 0;
  for (const char* rel : tables) {
    const std::string path = testing_support::SamplePath(rel);
    if (path.empty()) continue;
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(testing_support::OpenTable(path, &t).ok()) << rel;
    std::string record;
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      ASSERT_TRUE(t->ReadRecord(r, &record).ok());
      for (size_t f = 0; f < t->fields().size(); ++f) {
        const Field& field = t->fields()[f];
        if (field.is_blob()) continue;
        const std::string raw = record.substr(field.offset, field.width);
        Value v;
        ASSERT_TRUE(paradox::DecodeField(field, raw, &v).ok());
        // The NULL variant of BCD (bit 6 clear, other bits set) reads as NULL
        // and is written as zeros: the one documented exception.
        if (field.type == FieldType::kBcd && v.is_null()) continue;
        // Alpha stops at the first NUL; bytes after it are padding garbage.
        std::string expected = raw;
        if (field.type == FieldType::kAlpha) {
          size_t nul = expected.find('\0');
          if (nul != std::string::npos) expected.replace(nul, std::string::npos, expected.size() - nul, '\0');
        }
        std::string back;
        ASSERT_TRUE(paradox::EncodeField(field, v, &back).ok()) << rel << " " << field.name;
        EXPECT_EQ(testing_support::Hex(back), testing_support::Hex(expected))
            << rel << " r" << r << " " << field.name;
        ++checked;
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "samples not found";
}

// The view the dump formats from decodes every sample value as the owning
// Value does, with text and bytes borrowed from the record, not copied.
TEST(ValueCodecTest, ViewDecodesAsValueWithoutCopying) {
  const char* tables[] = {kTesttab, kTyp, "paradoxdriver/db/CUSTOMER.DB", "paradoxdriver/fields/bytes.db"};
  int checked = 0;
  for (const char* rel : tables) {
    const std::string path = testing_support::SamplePath(rel);
    if (path.empty()) continue;
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(testing_support::OpenTable(path, &t).ok()) << rel;
    std::string record;
    for (uint64_t r = 0; r < t->record_count(); ++r) {
      ASSERT_TRUE(t->ReadRecord(r, &record).ok());
      for (size_t f = 0; f < t->fields().size(); ++f) {
        const std::string_view raw = std::string_view(record).substr(t->fields()[f].offset, t->fields()[f].width);
        Value owned;
        paradox::ValueView view;
        ASSERT_TRUE(t->DecodeValue(record, static_cast<int>(f), &owned).ok());
        ASSERT_TRUE(t->DecodeValue(record, static_cast<int>(f), &view).ok());
        const std::string where = std::string(rel) + " r" + std::to_string(r) + " " + t->fields()[f].name;
        EXPECT_EQ(view.kind, owned.kind) << where;
        EXPECT_EQ(view.integer, owned.integer) << where;
        EXPECT_EQ(view.boolean, owned.boolean) << where;
        EXPECT_EQ(std::string(view.bytes), owned.bytes) << where;
        if (!std::isnan(owned.real)) {
          EXPECT_EQ(view.real, owned.real) << where;
        }
        if (view.kind == K::kText || view.kind == K::kBytes) {
          EXPECT_TRUE(view.bytes.data() >= raw.data() &&
                      view.bytes.data() + view.bytes.size() <= raw.data() + raw.size())
              << where;
        }
        ++checked;
      }
    }
  }
  if (checked == 0) GTEST_SKIP() << "samples not found";
}

Field MakeField(FieldType type, uint8_t size) {
  Field f;
  f.name = "F";
  f.type = type;
  f.size = size;
  f.width = type == FieldType::kBcd ? 17 : size;
  return f;
}

struct EncodingCase {
  FieldType type;
  uint8_t size;
  Value value;
  const char* bytes;  // hex; "" = encoding must fail
};

Value Int(Value::Kind k, int64_t i) {
  Value v;
  v.kind = k;
  v.integer = i;
  return v;
}
Value Real(Value::Kind k, double d) {
  Value v;
  v.kind = k;
  v.real = d;
  return v;
}
Value Text(Value::Kind k, std::string s) {
  Value v;
  v.kind = k;
  v.bytes = std::move(s);
  return v;
}
Value Bool(bool b) {
  Value v;
  v.kind = Value::Kind::kBool;
  v.boolean = b;
  return v;
}

const EncodingCase kEncodings[] = {
    {FieldType::kLong, 4, Int(K::kInteger, 1), "80 00 00 01"},
    {FieldType::kLong, 4, Int(K::kInteger, -222), "7f ff ff 22"},
    {FieldType::kShort, 2, Int(K::kInteger, 111), "80 6f"},
    {FieldType::kShort, 2, Int(K::kInteger, -40), "7f d8"},
    {FieldType::kShort, 2, Int(K::kInteger, 0), "80 00"},
    {FieldType::kShort, 2, Int(K::kInteger, -32768), ""},  // would read back as NULL
    {FieldType::kShort, 2, Int(K::kInteger, 32768), ""},
    {FieldType::kLong, 4, Int(K::kInteger, -2147483648LL), ""},
    {FieldType::kDate, 4, Int(K::kDate, 736695), "80 0b 3d b7"},
    {FieldType::kTime, 4, Int(K::kTime, 36000000), "82 25 51 00"},
    {FieldType::kNumber, 8, Real(K::kFloat, 100.0), "c0 59 00 00 00 00 00 00"},
    {FieldType::kNumber, 8, Real(K::kFloat, -200.0), "3f 96 ff ff ff ff ff ff"},
    {FieldType::kCurrency, 8, Real(K::kFloat, 200.36), "c0 69 0b 85 1e b8 51 ec"},
    {FieldType::kNumber, 8, Real(K::kFloat, -0.0), "80 00 00 00 00 00 00 00"},
    {FieldType::kNumber, 8, Real(K::kFloat, std::nan("")), ""},
    {FieldType::kNumber, 8, Real(K::kFloat, std::numeric_limits<double>::infinity()), ""},
    {FieldType::kTimestamp, 8, Real(K::kTimestamp, 63716202001000.0), "c2 cc f9 8a cb 19 34 00"},
    {FieldType::kLogical, 1, Bool(false), "80"},
    {FieldType::kLogical, 1, Bool(true), "81"},
    {FieldType::kBcd, 2, Text(K::kBcd, "1.23"),
     "c2 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 23"},
    {FieldType::kBcd, 2, Text(K::kBcd, "-1.23"),
     "42 ff ff ff ff ff ff ff ff ff ff ff ff ff ff fe dc"},
    {FieldType::kBcd, 2, Text(K::kBcd, "0.00"),
     "c2 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    // The longest texts: 32 digits before the point, or after it.
    {FieldType::kBcd, 0, Text(K::kBcd, "-99999999999999999999999999999999"),
     "40 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66"},
    {FieldType::kBcd, 32, Text(K::kBcd, "-0.99999999999999999999999999999999"),
     "60 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 66"},
    {FieldType::kBcd, 2, Text(K::kBcd, "1.234"), ""},
    {FieldType::kBcd, 2, Text(K::kBcd, "1.2x"), ""},
    {FieldType::kAlpha, 5, Text(K::kText, "AB"), "41 42 00 00 00"},
    {FieldType::kAlpha, 2, Text(K::kText, "ABC"), ""},
    {FieldType::kBytes, 3, Text(K::kBytes, std::string("\x01\x00", 2)), "01 00 00"},
    {FieldType::kLong, 4, Value(), "00 00 00 00"},
    {FieldType::kLong, 4, Text(K::kText, "1"), ""},  // wrong kind
};

class EncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingTest, EncodesToTheDocumentedBytesAndBack) {
  const EncodingCase& c = GetParam();
  const Field f = MakeField(c.type, c.size);
  std::string raw;
  paradox::Status s = paradox::EncodeField(f, c.value, &raw);
  if (std::string(c.bytes).empty()) {
    EXPECT_EQ(s.code(), paradox::Status::Code::kInvalidArgument);
    return;
  }
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(testing_support::Hex(raw), c.bytes);
  Value back;
  ASSERT_TRUE(paradox::DecodeField(f, raw, &back).ok());
  EXPECT_EQ(back.kind, c.value.kind);
  EXPECT_EQ(back.integer, c.value.integer);
  if (c.value.kind == K::kFloat || c.value.kind == K::kTimestamp) {
    EXPECT_EQ(back.real, c.value.real);
  }
  EXPECT_EQ(back.boolean, c.value.boolean);
  if (c.value.kind != K::kBytes) { EXPECT_EQ(back.bytes, c.value.bytes); }
}

INSTANTIATE_TEST_SUITE_P(Documented, EncodingTest, testing::ValuesIn(kEncodings));

TEST(ValueCodecTest, BcdStopsAtTheFirstGarbageNibble) {
  const Field f = MakeField(FieldType::kBcd, 32);
  // 0.1229999999999999980 followed by B 0 0 E: garbage from a double.
  std::string raw(17, '\0');
  raw[0] = static_cast<char>(0xC0 | 32);
  const std::string nibbles = "1229999999999999980B00E";
  for (size_t i = 0; i < nibbles.size(); ++i) {
    int n = nibbles[i] <= '9' ? nibbles[i] - '0' : nibbles[i] - 'A' + 10;
    raw[1 + i / 2] = static_cast<char>(raw[1 + i / 2] | (i % 2 == 0 ? n << 4 : n));
  }
  Value v;
  ASSERT_TRUE(paradox::DecodeField(f, raw, &v).ok());
  EXPECT_EQ(v.bytes, "0.12299999999999999800000000000000");
}

TEST(ValueCodecTest, AlphaStartingWithNulIsNull) {
  // Leftover bytes behind a leading NUL must not make an empty string that
  // would then be written back as NULL.
  const Field f = MakeField(FieldType::kAlpha, 4);
  Value v;
  ASSERT_TRUE(paradox::DecodeField(f, std::string("\0AB\0", 4), &v).ok());
  EXPECT_TRUE(v.is_null());
  ASSERT_TRUE(paradox::DecodeField(f, std::string("A\0B\0", 4), &v).ok());
  EXPECT_EQ(v.bytes, "A");
}

TEST(ValueCodecTest, BlobFieldsGiveTheirLengthAndRefuseEncoding) {
  const Field f = MakeField(FieldType::kMemo, 15);
  std::string raw(15, '\0');
  raw[0] = 'x';
  raw[9] = 7;  // length 7, little-endian at width - 6
  Value v;
  ASSERT_TRUE(paradox::DecodeField(f, raw, &v).ok());
  EXPECT_EQ(v.kind, K::kBlob);
  EXPECT_EQ(v.integer, 7);
  std::string out;
  EXPECT_FALSE(paradox::EncodeField(f, v, &out).ok());
  EXPECT_TRUE(paradox::DecodeField(f, std::string(15, '\0'), &v).ok());
  EXPECT_TRUE(v.is_null());
}

}  // namespace
