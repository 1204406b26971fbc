// Guessing the code page of text whose header names the wrong one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "paradox/codepage.h"
#include "paradox/codepage_guess.h"
#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"

namespace {

using paradox::CodePage;

// The page must be one that Find knows, since its result is used without a null check, and the
// text must be wholly storable in it.
std::string Encode(uint16_t page, const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(CodePage::Find(page)->FromUtf8(utf8, &bytes).ok()) << page << " " << utf8;
  return bytes;
}

const char kRussian[] = "При разработке электронных сервисов для граждан";
const char kDanish[] = "Vi pløjed og vi så'de";

// Values are encoded in written_in and then judged as if the header had named read_as, so the
// guesser sees bytes and a page number but not the original text.
TEST(CodePageGuess, TextReadWithTheWrongPage) {
  struct Case {
    uint16_t written_in;
    uint16_t read_as;
    std::vector<std::string> utf8;
    uint16_t guess;  // 0: none
  };
  // Evidence adds up over the values of a row: "don’t stop" and "it’s here" hold one high byte
  // each, and the two together are enough for a guess, while the single é further down is not.
  const Case kCases[] = {
      {1251, 1252, {kRussian}, 1251},
      {866, 437, {kRussian, "Москва"}, 866},
      {866, 1251, {kRussian}, 866},
      {1252, 437, {kDanish, "Fædrelandet"}, 1252},
      {1252, 437, {"don’t stop", "it’s here"}, 1252},  // 0x92 is Æ in 437
      // Right already: no guess.
      {1251, 1251, {kRussian}, 0},
      {1252, 1252, {kDanish, "Zürich, café, naïve"}, 0},
      {1250, 1250, {"Țară și oraș, București"}, 0},
      {1253, 1253, {"Καλημέρα κόσμε"}, 0},
      {437, 437, {"Mötley Crüe", "señor"}, 0},
      // Nothing above 0x7F, or one such byte: no evidence.
      {1252, 437, {"plain ASCII text"}, 0},
      {1252, 437, {"é"}, 0},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> values;
    for (const std::string& s : c.utf8) values.push_back(Encode(c.written_in, s));
    EXPECT_EQ(paradox::GuessCodePage(values, c.read_as), c.guess)
        << c.utf8[0] << " in " << c.written_in << " read as " << c.read_as;
  }
}

// A score of 1.0 means that all high bytes look plausible, and text read with the wrong page must
// fall below zero. kRussian has 42 Cyrillic letters, one byte each in 1251, so the bound of 30
// leaves room.
TEST(CodePageGuess, ScoreSeparatesRightFromWrong) {
  const std::vector<std::string> values = {Encode(1251, kRussian)};
  const paradox::TextScore right = paradox::ScoreText(values, *CodePage::Find(1251));
  const paradox::TextScore wrong = paradox::ScoreText(values, *CodePage::Find(1252));
  EXPECT_GT(right.high_bytes, 30);
  EXPECT_EQ(right.plausible, right.high_bytes);
  EXPECT_DOUBLE_EQ(right.value(), 1.0);
  EXPECT_LT(wrong.value(), 0.0);
  // Without high bytes there is nothing to divide by, and the score must still come out as 1.0.
  EXPECT_DOUBLE_EQ(paradox::ScoreText({"ascii"}, *CodePage::Find(437)).value(), 1.0);
}

// A failed open is recorded here but does not end the test, so callers check the pointer before
// using it.
std::unique_ptr<paradox::Table> OpenSample(const std::string& path) {
  std::unique_ptr<paradox::Table> table;
  EXPECT_TRUE(paradox::Table::Open(path, {}, &table).ok()) << path;
  return table;
}

TEST(CodePageGuess, SampleTables) {
  struct Case {
    const char* sample;
    uint16_t guess;
  };
  const Case kCases[] = {
      {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", 1251},  // header 936
      {"openlp/easyworshipsongs/Songs.DB", 1252},           // header 437
      {"paradoxdriver/db/CUSTOMER.DB", 0},
      {"paradoxdriver/db/HERCULES.DB", 0},
      {"paradoxdriver/fields/memo.db", 0},
      {"rparadox/extdata/biolife.db", 0},
      {"rparadox/extdata/TypSammlung.DB", 0},
      {"paradox-reader/data/testtab.DB", 0},
  };
  for (const Case& c : kCases) {
    // Names the sample in failure messages, which would otherwise show just the two page numbers.
    SCOPED_TRACE(c.sample);
    REQUIRE_SAMPLE(path, c.sample);
    auto table = OpenSample(path);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(paradox::GuessTableCodePage(*table), c.guess);
  }
}

// A table that stores no code page (read as 437) holding Russian in 866.
std::string DosTableWithRussian(const std::string& dir) {
  testing_support::SyntheticTable t;
  t.fields = {{"Name", 0x01, 40}, {"City", 0x01, 20}};
  t.code_page = 0;
  t.sort_order_name = "";
  t.record_count = 3;
  const std::string names[] = {Encode(866, "Иванов Пётр Сергеевич"), Encode(866, "Смирнова Анна"),
                               Encode(866, "Кузнецов Олег")};
  const std::string city = Encode(866, "Москва");
  // The lambda holds names and city by reference, so Build has to run before this function
  // returns. It indexes names with the record number, so record_count may not exceed the three
  // names.
  t.fill = [&](uint64_t i, char* record) {
    std::memcpy(record, names[i].data(), names[i].size());
    // City starts at 40, right after the width of Name. The longest name takes 21 bytes in 866 and
    // stays clear of it.
    std::memcpy(record + 40, city.data(), city.size());
  };
  const std::string path = dir + "/of.db";
  testing_support::WriteFileBytes(path, t.Build());
  return path;
}

TEST(CodePageGuess, TableWithoutCodePageHoldingDosCyrillic) {
  testing_support::TempDir dir;
  const std::string path = DosTableWithRussian(dir.path());
  auto table = OpenSample(path);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->info().used_code_page, 437);
  EXPECT_EQ(paradox::GuessTableCodePage(*table), 866);
  // Opening with the guessed page reads the text; the guess is still made
  // against the header's page.
  paradox::OpenOptions options;
  options.code_page = 866;
  std::unique_ptr<paradox::Table> reread;
  ASSERT_TRUE(paradox::Table::Open(path, options, &reread).ok());
  // Measured against the page given in the options, the text would already look right and the
  // answer would be 0.
  EXPECT_EQ(paradox::GuessTableCodePage(*reread), 866);
  std::string record;
  ASSERT_TRUE(reread->ReadRecord(1, &record).ok());
  // The name is 8 + 1 + 4 = 13 characters, one byte each in 866; the cut leaves out the rest of
  // the 40-byte field.
  EXPECT_EQ(reread->code_page().ToUtf8(record.substr(0, 13)), "Смирнова Анна");
}

}  // namespace
