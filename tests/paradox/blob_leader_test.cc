// Any bytes stored in any BLOB field leave a table that the check and the
// reader accept: the leader the writer fills is the one the check expects,
// with or without the graphic header on graphic and OLE values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using paradox::FieldType;

std::string Pattern(size_t n, char first) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i * 7);
  return s;
}

std::string Bmp(size_t n) { return "BM" + Pattern(n - 2, 'b'); }

struct Value {
  const char* name;
  std::string bytes;
};

const std::vector<Value>& Values() {
  static const std::vector<Value> values = {
      {"one byte", "x"},
      {"bare BMP", Bmp(300)},
      {"bitmap with its header", paradox::WithGraphicHeader(Bmp(300), paradox::kGraphicTypeBitmap)},
      {"OLE with its header", paradox::WithGraphicHeader(Pattern(300, 'o'), paradox::kGraphicTypeOle)},
      {"header with a wrong length", std::string("\x01\x00\x00\x01\x05\x00\x00\x00", 8) + Bmp(300)},
      {"header of the other kind", paradox::WithGraphicHeader(Bmp(300), 0x0300)},
      {"header alone", paradox::WithGraphicHeader("", paradox::kGraphicTypeBitmap)},
      {"seven bytes of a header", std::string("\x01\x00\x00\x01\x00\x00\x00", 7)},
      {"large bare BMP", Bmp(6000)},
      {"large bitmap with its header", paradox::WithGraphicHeader(Bmp(6000), paradox::kGraphicTypeBitmap)},
      {"large OLE without a header", Pattern(6000, 'O')},
  };
  return values;
}

TEST(BlobLeader, AnyValueInAnyBlobFieldPassesTheCheck) {
  testing_support::TempDir dir;
  const std::string path = dir.File("blobs.db");
  paradox::TableSpec spec;
  spec.fields = {{"Memo", FieldType::kMemo, 20},     {"Binary", FieldType::kBinary, 20},
                 {"Fmt", FieldType::kFmtMemo, 20},   {"Ole", FieldType::kOle, 20},
                 {"Graphic", FieldType::kGraphic, 20}, {"Picture", FieldType::kGraphic, 250},
                 {"Bare", FieldType::kGraphic, 10}};
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  ASSERT_TRUE(t->AppendRecord({}).ok());
  for (const Value& v : Values()) {
    for (int f = 0; f < static_cast<int>(spec.fields.size()); ++f) {
      SCOPED_TRACE(std::string(v.name) + " in " + spec.fields[f].name);
      ASSERT_TRUE(t->UpdateRecord(0, {{f, v.bytes}}).ok());
      std::string record, back;
      ASSERT_TRUE(t->ReadRecord(0, &record).ok());
      ASSERT_TRUE(t->ReadBlob(record, f, &back).ok());
      EXPECT_EQ(back, v.bytes);
    }
    t.reset();
    EXPECT_EQ(testing_support::CheckProblems(path), std::vector<std::string>()) << v.name;
    ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  }
}

// The engine's own graphic values: the leader holds the bitmap after the
// header, as in graphic240.db (whose 240-byte leader starts "BM").
TEST(BlobLeader, GraphicLeaderStartsAfterTheHeaderLikeTheEngines) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/graphic240.db");
  testing_support::TempDir dir;
  const std::string path = testing_support::CopyTable(src, dir.path());
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(path, o, &t).ok());
  std::string record, value;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  ASSERT_TRUE(t->ReadBlob(record, 1, &value).ok());
  const std::string engine_field = record.substr(4, 250);
  EXPECT_EQ(engine_field.substr(0, 240), value.substr(8, 240));
  // Stored again (as a changed value and back), the field comes out as the vendor engine wrote it.
  ASSERT_TRUE(t->UpdateRecord(0, {{1, value + "x"}}).ok());
  ASSERT_TRUE(t->UpdateRecord(0, {{1, value}}).ok());
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  EXPECT_EQ(record.substr(4, 240), engine_field.substr(0, 240));
}

}  // namespace
