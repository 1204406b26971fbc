// pdxtool blob: exact bytes of BLOB values from every kind of storage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Checks what `pdxtool blob` writes to standard output in two ways. One test compares the length
// and the leading bytes with a fixed table, turning the output into spaced hex for the comparison.
// The other uses no recorded values: it writes the blob to a temporary file, has sha256sum digest
// it, and looks for that digest and length in the matching line of `pdxtool dump`, so the two
// commands are checked against each other.
std::string Hex(const std::string& bytes, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n && i < bytes.size(); ++i) {
    if (i > 0) s += ' ';
    // The cast keeps bytes of 0x80 and up from becoming negative indexes where char is signed:
    // 0xcf gives 12 and 15, so "cf".
    s += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
    s += kHex[static_cast<unsigned char>(bytes[i]) & 15];
  }
  return s;
}

TEST(PdxtoolBlob, BytesOfKnownValues) {
  struct Case {
    const char* sample;
    const char* recno;
    const char* field;
    // Counts the stored prefix too. For graphic240.db the prefix holds 6e 4e 00 00, which is
    // 0x4e6e = 20078 read low byte first, and with its own 8 bytes that makes 20086.
    size_t length;
    const char* first_bytes;  // hex
  };
  // Several field names are spelled in another case than dump prints them (COMMENTS for Comments,
  // graphic for Graphic), so these cases also need a lookup that ignores case.
  const Case kCases[] = {
      // graphic: 8-byte prefix, then the BMP
      {"paradoxdriver/fields/graphic240.db", "1", "Graph", 20086, "01 00 00 01 6e 4e 00 00 42 4d 6e 4e"},
      {"rparadox/extdata/biolife.db", "28", "graphic", 38886, "01 00 00 01 de 97 00 00 42 4d de 97"},
      {"paradoxdriver/fields/ole.db", "1", "OLE", 365928, "01 00 00 02 60 95 05 00 01 00 50 61"},
      {"paradoxdriver/fields/fmemo.db", "1", "FMEMO", 169, "07 00 00 00"},
      {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "1", "Note", 430, "cf f0 e8 20 f0 e0 e7 f0"},
      {"paradoxdriver/fields/memo.db", "2", "MEMO", 12, "30 31 32 33 34 35 36 37 38 39"},
      {"paradox-reader/data/testtab.DB", "1", "BYTES", 1, "31"},
      {"paradox-reader/data/testtab.DB", "2", "Memo", 3, "32 32 32"},
      {"paradox-reader/data/testtab.DB", "2", "BYTES", 0, ""},  // empty value
      {"paradoxdriver/db/CUSTOMER.DB", "4", "COMMENTS", 56864, ""},
      // "Dies ist eine Memo im 'Fünften Datensat'" in cp1252
      {"rparadox/extdata/TypSammlung.DB", "3", "Memo", 40,
       "44 69 65 73 20 69 73 74 20 65 69 6e 65 20 4d 65 6d 6f 20 69 6d 20 27 46 fc 6e 66 74 65 6e"},
      {"openlp/easyworshipsongs/Songs.DB", "2", "Words", 3110, "7b 5c 72 74 66 31"},  // {\rtf1
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.recno + " " + c.field);
    std::string path = testing_support::SamplePath(c.sample);
    if (path.empty()) GTEST_SKIP() << "sample not found: " << c.sample;
    ToolRun run = RunPdxtool({"blob", path, c.recno, c.field});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.size(), c.length);
    std::string expected = c.first_bytes;
    // Two digits and a space per byte, without the last space: 11 characters give 12 / 3 = 4
    // bytes. An empty string gives 0, so then the length alone is checked.
    EXPECT_EQ(Hex(run.out, (expected.size() + 1) / 3), expected);
  }
}

// The digest dump prints is the SHA-256 of the bytes blob writes; checked
// against the system's sha256sum over values of many lengths (around the
// 55/56/64-byte padding edges too) and a 56864-byte one.
TEST(PdxtoolBlob, DumpDigestsAreTheSha256OfTheBytes) {
  REQUIRE_SAMPLE(hercules, "paradoxdriver/db/HERCULES.DB");
  REQUIRE_SAMPLE(customer, "paradoxdriver/db/CUSTOMER.DB");
  if (std::system("sha256sum --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sha256sum";
  testing_support::TempDir dir;
  struct Value {
    std::string table, field;
    int recno;
  };
  std::vector<Value> values;
  for (int r = 1; r <= 20; ++r) values.push_back({hercules, "HTML", r});
  values.push_back({customer, "Comments", 4});
  std::map<std::string, std::vector<std::string>> dumps;
  for (const Value& v : values) {
    SCOPED_TRACE(v.table + " " + std::to_string(v.recno));
    // Dumped once per table and kept, so the twenty HERCULES values share one run.
    if (!dumps.count(v.table)) dumps[v.table] = Lines(RunPdxtool({"dump", v.table}).out);
    ToolRun blob = RunPdxtool({"blob", v.table, std::to_string(v.recno), v.field});
    ASSERT_EQ(blob.exit_code, 0) << blob.err;
    std::string file = dir.File("value"), digest_file = dir.File("digest");
    testing_support::WriteFileBytes(file, blob.out);
    ASSERT_EQ(std::system(("sha256sum " + file + " > " + digest_file).c_str()), 0);
    std::string digest = testing_support::ReadFileBytes(digest_file).substr(0, 64);
    // Record numbers start at 1 and dump lines at 0. A dump that is too short makes at() throw
    // instead of reading past the end.
    const std::string& line = dumps[v.table].at(v.recno - 1);
    std::string expected = "\"" + v.field + "\": {\"length\": " + std::to_string(blob.out.size()) +
                           ", \"sha256\": \"" + digest + "\"}";
    EXPECT_NE(line.find(expected), std::string::npos) << line;
  }
}

}  // namespace
