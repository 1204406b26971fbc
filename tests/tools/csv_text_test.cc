// CSV fields written from a code page's bytes through a table per byte are
// the fields the rule gives for the same text in UTF-8, for every byte of
// every code page.
#include "export/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tableexport::CsvText;

// The field CsvText writes for `bytes`, quotes included.
std::string Field(const CsvText& csv, const std::string& bytes) {
  std::string out(CsvText::Room(bytes.size()) + 2, '\0');
  char* w = out.data();
  const bool quoted = csv.NeedsQuotes(bytes);
  if (quoted) *w++ = '"';
  w = csv.Write(w, bytes, quoted);
  if (quoted) *w++ = '"';
  out.resize(static_cast<size_t>(w - out.data()));
  return out;
}

TEST(CsvText, WritesTheFieldOfTheUtf8Text) {
  std::vector<std::string> texts = {"", "plain", "a,b", "say \"hi\"", "\"", "line\r\nnext", "\n", "\r", ",",
                                    "caf\xE9", "\x93quoted\x94"};
  std::string every_byte;
  for (int b = 0; b < 256; ++b) {
    texts.emplace_back(1, static_cast<char>(b));
    every_byte += static_cast<char>(b);
  }
  texts.push_back(every_byte);
  for (uint16_t number : paradox::CodePage::Known()) {
    SCOPED_TRACE(number);
    const paradox::CodePage& page = *paradox::CodePage::Find(number);
    const CsvText csv(page);
    for (const std::string& text : texts) {
      std::string expected;
      tableexport::AppendCsvField(&expected, page.ToUtf8(text));
      EXPECT_EQ(Field(csv, text), expected) << testing::PrintToString(text);
    }
  }
}

}  // namespace
