// Sort orders: Alpha values sort by the table's language driver, not by
// their bytes, and the key files of real tables agree with that order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "paradox/field_descriptor.h"
#include "paradox/file.h"
#include "paradox/header.h"
#include "paradox/key_order.h"
#include "paradox/secondary_index.h"
#include "paradox/sort_order.h"
#include "tests/support/samples.h"

namespace {

using paradox::SortOrder;

// Windows 1252 text as bytes.
std::string W(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

struct OrderCase {
  const char* order;
  std::string a, b;
  int expected;  // sign of Compare(a, b)
};

std::ostream& operator<<(std::ostream& os, const OrderCase& c) {
  return os << c.order << ": \"" << c.a << "\" vs \"" << c.b << "\"";
}

class Collation : public testing::TestWithParam<OrderCase> {};

TEST_P(Collation, OrdersAsTheDriver) {
  const OrderCase& c = GetParam();
  const SortOrder* order = SortOrder::Find(c.order);
  ASSERT_NE(order, nullptr);
  // Field bytes: the value, then NULs to the field's width.
  const std::string a = c.a + std::string(20 - c.a.size(), '\0');
  const std::string b = c.b + std::string(20 - c.b.size(), '\0');
  EXPECT_EQ(order->Compare(a, b), c.expected);
  EXPECT_EQ(order->Compare(b, a), -c.expected);
}

const std::string kAeUpper = W({0xC4}), kSz = W({0xDF}), kARing = W({0xC5}), kAe = W({0xE6});
const std::string kEAcute = W({0xE9});

// Most pairs here sort the other way bytewise.
INSTANTIATE_TEST_SUITE_P(
    Cases, Collation,
    testing::Values(
        // Lower case first, then upper case, both among the same letter.
        OrderCase{"ANSIINTL", "apple", "Aptos", -1}, OrderCase{"ANSIINTL", "apple", "Apple", -1},
        OrderCase{"ANSIINTL", "Apple", "banana", -1}, OrderCase{"ANSIINTL", "Zebra", "apple", 1},
        // Accents weigh as their letter, and only break ties.
        OrderCase{"ANSIINTL", "r" + kEAcute + "sum" + kEAcute, "resumes", -1},
        OrderCase{"ANSIINTL", "r" + kEAcute + "sum" + kEAcute, "resume", 1},
        // Ä weighs as AE, ß as ss (then after it), Å and Æ after Z.
        OrderCase{"ANSIINTL", kAeUpper + "pfel", "Zebra", -1},
        OrderCase{"ANSIINTL", kAeUpper + "pfel", "Aepfel", 1},
        OrderCase{"ANSIINTL", "Stra" + kSz + "e", "Strasse", 1},
        OrderCase{"ANSIINTL", "Stra" + kSz + "e", "Strasser", -1},
        OrderCase{"ANSIINTL", kARing + "se", "Zorro", 1}, OrderCase{"ANSIINTL", kAe + "ble", "zoo", 1},
        // Trailing blanks and an empty value.
        OrderCase{"ANSIINTL", "", "a", -1}, OrderCase{"ANSIINTL", "ab", "ab ", -1},
        OrderCase{"ANSIINTL", "ab  ", "abc", -1},
        // ANSII850 keeps Å and Æ among the A's.
        OrderCase{"ANSII850", kARing + "se", "Zorro", -1}, OrderCase{"ANSII850", kAe + "ble", "after", -1},
        OrderCase{"ANSII850", "apple", "Aptos", -1}, OrderCase{"ANSII850", "Santa Cruz", "Scotts Valley", -1},
        // ascii is byte order.
        OrderCase{"ascii", "Zebra", "apple", -1}, OrderCase{"ascii", kEAcute, "z", 1},
        OrderCase{"ascii", "ab", "abc", -1}));

struct FoldCase {
  const char* order;
  std::string value, folded;
};

TEST(Collation, FoldsToUpperCaseAsTheDriver) {
  const std::string cafe = "caf" + W({0xE9}) + " " + W({0xE0}) + " la cr" + W({0xE8}) + "me " +
                           W({0xE4, 0xF1, 0xDF, 0xFF});
  const FoldCase cases[] = {
      // ANSIINTL drops grave, acute and circumflex; keeps the other marks.
      {"ANSIINTL", cafe, "CAFE A LA CREME " + W({0xC4, 0xD1, 0xDF, 0x59})},
      {"ANSII850", cafe, "CAF" + W({0xC9}) + " " + W({0xC0}) + " LA CR" + W({0xC8}) + "ME " +
                             W({0xC4, 0xD1, 0xDF, 0x59})},
      {"ascii", cafe, "CAF" + W({0xE9}) + " " + W({0xE0}) + " LA CR" + W({0xE8}) + "ME " +
                          W({0xE4, 0xF1, 0xDF, 0xFF})},
  };
  for (const FoldCase& c : cases) EXPECT_EQ(SortOrder::Find(c.order)->Fold(c.value), c.folded) << c.order;
}

TEST(Collation, OrdersThatAreNotSupportedAreRefusedByName) {
  EXPECT_EQ(SortOrder::Find("DBWINUS0"), nullptr);
  paradox::TableHeader h;
  h.field_descriptors = {{static_cast<uint8_t>(paradox::FieldType::kAlpha), 10}};
  h.sort_order_name = "DBWINUS0";
  paradox::KeyOrder order;
  paradox::Status s = paradox::KeyOrder::Make(h, 1, [](size_t) { return std::string("Adding"); }, &order);
  EXPECT_EQ(s.code(), paradox::Status::Code::kNotSupported);
  EXPECT_EQ(s.message(), "Adding needs sort order DBWINUS0, which is not supported");
  // A key without Alpha fields needs no sort order.
  h.field_descriptors = {{static_cast<uint8_t>(paradox::FieldType::kLong), 4}};
  EXPECT_TRUE(paradox::KeyOrder::Make(h, 1, [](size_t) { return std::string(); }, &order).ok());
}

// The keyed data and index files of the samples hold their keys in sorted
// order: every adjacent pair must compare "before" by the file's sort order.
struct KeyFile {
  const char* path;
  const char* order;
  size_t pairs;  // adjacent key pairs in the file
};

class SampleKeyOrder : public testing::TestWithParam<KeyFile> {};

TEST_P(SampleKeyOrder, AgreesWithEveryAdjacentPair) {
  REQUIRE_SAMPLE(path, GetParam().path);
  std::unique_ptr<paradox::File> f;
  ASSERT_TRUE(paradox::FileSystem::Default()->Open(path, paradox::OpenMode::kRead, &f).ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  paradox::TableHeader h;
  ASSERT_TRUE(paradox::ReadHeader(*f, path, &h).ok());
  EXPECT_EQ(h.sort_order_name, GetParam().order);
  // A .DB's key is its key fields; an index entry's key is all but Blk Num.
  const size_t key_fields = h.file_type == 0 ? h.key_fields : h.field_descriptors.size() - 1;
  paradox::KeyOrder order;
  ASSERT_TRUE(paradox::KeyOrder::Make(h, key_fields, [](size_t) { return std::string(); }, &order).ok());
  std::vector<std::string> records;
  ASSERT_TRUE(paradox::ReadChainRecords(*f, size, h, &records, nullptr).ok());
  ASSERT_EQ(records.size(), GetParam().pairs + 1);
  for (size_t i = 1; i < records.size(); ++i)
    EXPECT_LT(order.Compare(records[i - 1], records[i]), 0) << "pair " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleKeyOrder,
    testing::Values(KeyFile{"paradoxdriver/db/HERCULES.DB", "ANSII850", 19},
                    KeyFile{"paradoxdriver/db/CUSTOMER.X06", "ANSII850", 19},
                    KeyFile{"rparadox/extdata/TypSammlung.DB", "ANSIINTL", 4},
                    KeyFile{"paradox-reader/data/testtab.XG0", "ANSIINTL", 4},
                    KeyFile{"openlp/easyworshipsongs/Songs.DB", "ascii", 2}));

}  // namespace
