// Code pages: byte round trips, Romanian text in 1250 and 852, best fit,
// the choice of code page for a table, and a synthetic 1250 table.
#include <gtest/gtest.h>

#include <cstring>

#include "paradox/codepage.h"
#include "paradox/codepage_choice.h"
#include "paradox/header.h"
#include "paradox/utf8.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/support/table_helpers.h"

namespace {

using paradox::CodePage;

const uint16_t kPages[] = {437, 737, 850, 852, 857, 860, 861, 863, 865, 866, 869,
                           1250, 1251, 1252, 1253, 1254, 1257};

// Bytes to which a page assigns no character, such as 0x81 in 1252, must also decode to something
// that encodes back to the same byte, or rewriting a value would change it. Byte 0 is included, so
// the conversions have to go by length and not stop at a terminator.
TEST(CodePageTest, EveryByteRoundTripsInEveryPage) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (uint16_t n : kPages) {
    const CodePage* cp = CodePage::Find(n);
    ASSERT_NE(cp, nullptr) << n;
    EXPECT_EQ(cp->number(), n);
    std::string back;
    ASSERT_TRUE(cp->FromUtf8(cp->ToUtf8(all), &back).ok()) << n;
    EXPECT_EQ(back, all) << n;
  }
  // Pages without a table give null, which callers must check before use.
  EXPECT_EQ(CodePage::Find(936), nullptr);
  EXPECT_EQ(CodePage::Find(0), nullptr);
}

struct TextCase {
  uint16_t page;
  const char* utf8;
  const char* bytes;  // hex of the encoded text
};

// The same letters get different bytes from page to page: ş is ba in 1250 and ad in 852.
const TextCase kTexts[] = {
    {1250, "ăâîşţ ĂÂÎŞŢ", "e3 e2 ee ba fe 20 c3 c2 ce aa de"},
    {852, "ăâîşţ", "c7 83 8c ad ee"},
    {1251, "При", "cf f0 e8"},
    {866, "При", "8f e0 a8"},
    {1252, "Fünfter €", "46 fc 6e 66 74 65 72 20 80"},
    {437, "Ä░", "8e b0"},
    {850, "Øæ", "9d 91"},
};

TEST(CodePageTest, EncodesAndDecodesKnownText) {
  for (const TextCase& c : kTexts) {
    const CodePage* cp = CodePage::Find(c.page);
    ASSERT_NE(cp, nullptr);
    std::string bytes;
    ASSERT_TRUE(cp->FromUtf8(c.utf8, &bytes).ok()) << c.page;
    EXPECT_EQ(testing_support::Hex(bytes), c.bytes) << c.page;
    EXPECT_EQ(cp->ToUtf8(bytes), c.utf8) << c.page;
  }
}

// The mapping goes one way. Both forms of ș are stored as the same byte, and the 1250 row above
// shows that ba reads back as the cedilla form, so comma-below text does not return as it was
// written.
TEST(CodePageTest, CommaBelowLettersTakeTheCedillaForms) {
  for (uint16_t n : {1250, 852}) {
    const CodePage* cp = CodePage::Find(n);
    std::string comma, cedilla;
    ASSERT_TRUE(cp->FromUtf8("șțȘȚ", &comma).ok()) << n;
    ASSERT_TRUE(cp->FromUtf8("şţŞŢ", &cedilla).ok()) << n;
    EXPECT_EQ(comma, cedilla) << n;
  }
}

// The output must stay untouched even though "abc " could be converted before the failing
// character, so a caller never gets half a value.
TEST(CodePageTest, UnmappableCharacterIsNamedAndLeavesOutputAlone) {
  const CodePage* cp = CodePage::Find(1252);
  std::string out = "unchanged";
  paradox::Status s = cp->FromUtf8("abc Ж", &out);
  EXPECT_EQ(s.code(), paradox::Status::Code::kInvalidArgument);
  EXPECT_EQ(s.message(), "Character 'Ж' (U+0416) cannot be stored in code page 1252");
  EXPECT_EQ(out, "unchanged");
  // C3 opens a two-byte UTF-8 sequence that the end of the string cuts off.
  s = cp->FromUtf8("bad \xC3", &out);
  EXPECT_EQ(s.code(), paradox::Status::Code::kInvalidArgument);
  EXPECT_EQ(out, "unchanged");
}

// Adding 0x20 to a whole range would not do: × (U+00D7) would become ÷ (U+00F7), and Ÿ (U+0178)
// folds down to ÿ (U+00FF). Folding text that is already lower case must change nothing.
TEST(CodePageTest, CaseFoldingCoversTheLettersOfTheCodePages) {
  const std::pair<const char*, const char*> pairs[] = {
      {"ABCXYZ", "abcxyz"},       {"ÄÖÜÀÉÑØÞ", "äöüàéñøþ"}, {"ĂÂÎȘȚŞŢ", "ăâîșțşţ"},
      {"ŁŃŚŹŻĆĘĄ", "łńśźżćęą"},   {"ČŠŽŘŮĽŇŤĎ", "čšžřůľňťď"}, {"ŐŰĞ", "őűğ"},
      {"Ÿ", "ÿ"},                 {"ΑΒΩΆΈΉΊΌΎΏ", "αβωάέήίόύώ"},         {"ЖЁЯЇЄ", "жёяїє"},
      {"×÷ß1_", "×÷ß1_"},
  };
  for (const auto& [upper, lower] : pairs) {
    EXPECT_EQ(paradox::FoldUtf8(upper), lower) << upper;
    EXPECT_EQ(paradox::FoldUtf8(lower), lower) << lower;
  }
}

struct ChoiceCase {
  uint16_t header_page;
  const char* driver;
  bool has_extension;
  // 0 stands for no override.
  uint16_t override_page;
  uint16_t expected;
};

// The digits in a driver name do not decide by themselves: intl850 gives 850, but ANSII850 gives
// 1252.
TEST(CodePageTest, ChoosesHeaderThenDriverThenDefault) {
  const ChoiceCase cases[] = {
      {1250, "ANSIINTL", true, 0, 1250},  // the header word wins
      {936, "china", true, 0, 1252},      // unknown page and driver: 1252
      {936, "china", true, 1251, 1251},   // the caller overrides
      {0, "ascii", true, 0, 437},
      {0, "ANSII850", true, 0, 1252},
      {0, "DBWINUS0", true, 0, 1252},
      {0, "intl850", true, 0, 850},
      {0, "", false, 0, 437},             // 3.x tables: DOS text
      {850, "ascii", true, 4242, 850},    // an unknown override is ignored
  };
  for (const ChoiceCase& c : cases) {
    paradox::TableHeader h;
    h.code_page = c.header_page;
    h.sort_order_name = c.driver;
    h.has_extension = c.has_extension;
    EXPECT_EQ(paradox::ChooseCodePage(h, c.override_page), c.expected)
        << c.header_page << " " << c.driver << " " << c.override_page;
  }
}

TEST(CodePageTest, RomanianTableIn1250DecodesNamesAndText) {
  testing_support::SyntheticTable layout;
  layout.code_page = 1250;
  // In the second field name below, the literal is split after \xDE because the hex escape would
  // otherwise take in the following "a" as another digit.
  layout.sort_order_name = "ANCZECH";  // a Windows 1250 driver
  // "Observaţii" and "Ţară" in 1250 bytes.
  layout.fields = {{"Observa\xFEii", 0x01, 20}, {"\xDE""ar\xE3", 0x04, 4}};
  layout.record_count = 1;
  // Five of the 20 text bytes are written; the number goes to offset 20, where the second field
  // begins.
  layout.fill = [](uint64_t, char* r) {
    std::memcpy(r, "\xE3\xE2\xEE\xBA\xFE", 5);  // ă â î ş ţ
    testing_support::PutRecordInteger(r + 20, 4, 7);
  };
  testing_support::TempDir dir;
  testing_support::WriteFileBytes(dir.File("ro.db"), layout.Build());
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(testing_support::OpenTable(dir.File("ro.db"), &t).ok());
  EXPECT_EQ(t->info().used_code_page, 1250);
  EXPECT_EQ(t->fields()[0].name, "Observaţii");
  // Lookup ignores case beyond ASCII too: Ţ in the query matches the stored ţ.
  EXPECT_EQ(t->FieldIndex("OBSERVAŢII"), 0);
  // Encoding the query to 1250 first would turn ț into the cedilla byte and find field 1, so names
  // have to be compared as Unicode text.
  EXPECT_EQ(t->FieldIndex("țară"), -1);  // comma-below is another letter
  EXPECT_EQ(t->FieldIndex("ţară"), 1);
  std::string record;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  paradox::Value v;
  ASSERT_TRUE(t->DecodeValue(record, 0, &v).ok());
  // An exact match also shows that the unused 15 bytes of the field are not part of the decoded
  // value.
  EXPECT_EQ(t->code_page().ToUtf8(v.bytes), "ăâîşţ");
}

}  // namespace
