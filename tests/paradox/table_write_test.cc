// Writing on copies of every sample table: replacing BLOB values of each
// storage kind, storing a picture, deleting a record. After each change the
// table passes the check and every value not changed reads back identical.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"

namespace {

using testing_support::CheckProblems;
using testing_support::ReadAllValues;
using testing_support::TableValues;

// Each path runs both tests below on its own copy. The suite names a run after the last path
// component, so two entries may not share a file name, even in different folders.
const char* const kSamples[] = {
    "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "paradoxdriver/db/HERCULES.DB",
    "paradoxdriver/db/CUSTOMER.DB",             "paradoxdriver/fields/fmemo.db",
    "paradoxdriver/fields/bytes.db",            "paradoxdriver/fields/ole.db",
    "paradoxdriver/fields/graphic240.db",       "paradoxdriver/fields/memo.db",
    "openlp/easyworshipsongs/Songs.DB",         "paradox-reader/data/testtab.DB",
    "rparadox/extdata/TypSammlung.DB",          "rparadox/extdata/biolife.db",
};

// The fixed seed makes equal arguments give equal bytes, so a failing value can be reproduced.
std::string Bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

// bmp_size counts the two letters "BM" and must be at least 2, or the subtraction wraps. The
// stored value is longer by the graphic header.
std::string GraphicValue(size_t bmp_size) {
  std::string bmp = "BM" + Bytes(bmp_size - 2, 7);
  return paradox::WithGraphicHeader(bmp, paradox::kGraphicTypeBitmap);
}

class SampleWrite : public testing::TestWithParam<const char*> {
 protected:
  // A skip here keeps the test body from running. before_ is read before any writable open, so it
  // holds the untouched values.
  void SetUp() override {
    const std::string src = testing_support::SamplePath(GetParam());
    if (src.empty()) GTEST_SKIP() << "sample not found: " << GetParam();
    path_ = testing_support::CopyTable(src, dir_.path());
    before_ = ReadAllValues(path_);
  }
  // ASSERT macros need a void function, so failures here are only recorded and the caller must
  // test the returned pointer.
  std::unique_ptr<paradox::Table> OpenWritable() {
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    EXPECT_TRUE(paradox::Table::Open(path_, o, &t).ok());
    EXPECT_TRUE(t && t->writable());
    return t;
  }
  testing_support::TempDir dir_;
  std::string path_;
  TableValues before_;
};

TEST_P(SampleWrite, ReplacingBlobValuesKeepsEverythingElse) {
  auto table = OpenWritable();
  ASSERT_TRUE(table);
  // -1 means no such field. The first BLOB that is not a graphic is kept, but the last graphic
  // one.
  int field = -1, graphic = -1;
  for (size_t f = 0; f < table->fields().size(); ++f) {
    if (!table->fields()[f].is_blob()) continue;
    if (table->fields()[f].type == paradox::FieldType::kGraphic) graphic = static_cast<int>(f);
    else if (field < 0) field = static_cast<int>(f);
  }
  if (field < 0 && graphic < 0) GTEST_SKIP() << "no BLOB field";
  TableValues expected = before_;
  // The last record is the target; an empty table would wrap this index.
  const uint64_t rec = table->record_count() - 1;
  // Inline (when the leader allows), sub-allocated, block run, back to small, empty.
  std::vector<std::pair<int, std::string>> steps;
  // Every size replaces the one before it, so the order matters: the value grows to 9000 bytes,
  // shrinks to 40 and then nothing, and grows again from empty.
  if (field >= 0)
    for (size_t n : {size_t{1}, size_t{700}, size_t{9000}, size_t{40}, size_t{0}, size_t{2048}})
      steps.push_back({field, Bytes(n, static_cast<unsigned>(n))});
  if (graphic >= 0) {
    steps.push_back({graphic, GraphicValue(3000)});
    steps.push_back({graphic, GraphicValue(1100)});
  }
  for (const auto& [f, value] : steps) {
    SCOPED_TRACE("field " + std::to_string(f) + ", " + std::to_string(value.size()) + " bytes");
    ASSERT_TRUE(table->UpdateRecord(rec, {{f, value}}).ok());
    // Changes add up in expected, so a later step that damages an earlier field's value also
    // shows.
    expected[rec][f] = value;
    EXPECT_EQ(ReadAllValues(*table), expected);
    EXPECT_EQ(CheckProblems(path_), std::vector<std::string>());
  }
  // Closing first makes the last comparison read the files afresh, not through the handle that
  // wrote them.
  table.reset();
  EXPECT_EQ(ReadAllValues(path_), expected);
}

TEST_P(SampleWrite, DeletingRecordsKeepsTheOthers) {
  auto table = OpenWritable();
  ASSERT_TRUE(table);
  TableValues expected = before_;
  // The middle record, then the first one (empties blocks in small tables), until empty.
  while (!expected.empty()) {
    uint64_t victim = expected.size() > 2 ? expected.size() / 2 : 0;
    SCOPED_TRACE("deleting record " + std::to_string(victim) + " of " + std::to_string(expected.size()));
    ASSERT_TRUE(table->DeleteRecord(victim).ok());
    expected.erase(expected.begin() + victim);
    // Later victims are picked by index in expected, so a mismatch has to stop the test.
    ASSERT_EQ(ReadAllValues(*table), expected);
    ASSERT_EQ(CheckProblems(path_), std::vector<std::string>());
    // True from the fourth deletion on: 10 records lose indexes 5, 4, 4 and 3, and 6 + 3 < 10. The
    // inner loop then leaves one record, which the outer loop deletes with full checks.
    if (expected.size() + 3 < before_.size()) {
      // Deleting from the front from now on to reach the empty state quickly.
      while (expected.size() > 1) {
        ASSERT_TRUE(table->DeleteRecord(0).ok());
        expected.erase(expected.begin());
      }
      EXPECT_EQ(CheckProblems(path_), std::vector<std::string>());
    }
  }
  table.reset();
  EXPECT_EQ(ReadAllValues(path_), expected);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleWrite, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           // Test names may hold only letters, digits and underscores, so
                           // "paradoxdriver/db/CUSTOMER.DB" becomes CUSTOMER_DB.
                           n = n.substr(n.find_last_of('/') + 1);
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
