// The names export-blobs gives value files: short ones as they are, long
// ones cut to fit a file system with the record number kept, whole UTF-8
// characters and a hash that tells apart names cut to the same bytes.
#include "tools/pdxtool/value_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/utf8.h"

namespace {

using pdxtool::kMaxValueFileName;
using pdxtool::ValueFileName;

bool IsUtf8(const std::string& s) {
  size_t pos = 0;
  char32_t cp;
  while (pos < s.size())
    if (!paradox::NextUtf8(s, &pos, &cp)) return false;
  return true;
}

TEST(ValueFileName, ShortNamesAsTheyAre) {
  EXPECT_EQ(ValueFileName("07", {"Smith", "12"}, ".txt"), "07-Smith-12.txt");
  EXPECT_EQ(ValueFileName("3", {"", "x"}, ".bin"), "3-x.bin");
  const std::string fits(kMaxValueFileName - 4 - 2, 'k');
  EXPECT_EQ(ValueFileName("1", {fits}, ".bmp"), "1-" + fits + ".bmp");
}

TEST(ValueFileName, LongNamesAreCutWithAHash) {
  const std::string e_acute = "\xc3\xa9";
  std::string two_byte_chars;
  while (two_byte_chars.size() < 300) two_byte_chars += e_acute;
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
  };
  const Case kCases[] = {
      {"one byte over", {std::string(kMaxValueFileName - 4 - 5 + 1, 'k')}},
      {"many key fields", std::vector<std::string>(8, std::string(40, 'k'))},
      {"two-byte characters, cut on an even byte", {two_byte_chars}},
      {"two-byte characters, cut on an odd byte", {"a" + two_byte_chars}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = ValueFileName("0042", c.pieces, ".txt");
    EXPECT_LE(name.size(), kMaxValueFileName);
    EXPECT_GE(name.size(), kMaxValueFileName - 1);  // no more cut than one character needs
    EXPECT_EQ(name.substr(0, 5), "0042-");
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    EXPECT_TRUE(IsUtf8(name)) << name;
    // Names that differ only past the cut stay apart.
    std::vector<std::string> other = c.pieces;
    other.back() += "z";
    EXPECT_NE(ValueFileName("0042", other, ".txt"), name);
  }
}

}  // namespace
