// pdxtool info against the facts the samples' README gives for every table.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Keeps empty columns, so a column's position never shifts: "a", tab, tab, "b" gives three columns
// with an empty one in the middle. A line without a tab gives one column.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cols;
  size_t pos = 0;
  for (;;) {
    size_t tab = line.find('\t', pos);
    // On the last column tab is npos; the count is then larger than what is left, and substr stops
    // at the end of the line.
    cols.push_back(line.substr(pos, tab - pos));
    if (tab == std::string::npos) return cols;
    pos = tab + 1;
  }
}

// The output of one info run in parsed form: the "name: value" lines become facts, and the
// tab-separated lines become fields in the order printed.
struct Info {
  std::map<std::string, std::string> facts;  // "version" -> "7.0", ...
  std::vector<std::vector<std::string>> fields;  // number, name, type, letter, size, TFieldType
  // The field list in the README's notation: "Id(+4) Graph(G250)".
  std::string Notation() const {
    std::string s;
    // Uses the name, letter and size columns, so each row needs at least five. A row of 1, Id,
    // Autoincrement, +, 4, ftAutoInc becomes "Id(+4)", with a space before every entry but the
    // first.
    for (const auto& f : fields) s += (s.empty() ? "" : " ") + f[1] + "(" + f[3] + f[4] + ")";
    return s;
  }
};

// A tab anywhere marks a line as a field line; any other line must contain a colon and a space.
// Lines of the wrong shape are reported as failures while parsing goes on, so the caller still
// gets an Info to compare.
Info ParseInfo(const std::string& out) {
  Info info;
  for (const std::string& line : Lines(out)) {
    if (line.find('\t') != std::string::npos) {
      info.fields.push_back(SplitTabs(line));
      EXPECT_EQ(info.fields.back().size(), 6u) << line;
    } else {
      // Splits at the first separator, so a later colon and space stay part of the value.
      size_t colon = line.find(": ");
      EXPECT_NE(colon, std::string::npos) << line;
      if (colon != std::string::npos) info.facts[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return info;
}

// Expected values are kept as the text the tool prints, so they compare directly with the parsed
// facts without converting numbers.
struct SampleFacts {
  const char* path;
  const char* version;
  const char* code_page;
  const char* records;
  const char* key_fields;  // count, then the names in parentheses
  const char* block_size;  // "" where the README does not say
  const char* fields;
};

// The field lists are compared as whole strings, so names may contain spaces and parentheses, as
// in "Length (cm)(N8)". Names with letters outside ASCII also check that the header's code page is
// applied when they are decoded.
const SampleFacts kSamples[] = {
    {"paradoxdriver/fields/graphic240.db", "5.0", "850", "1", "1 (Id)", "2048", "Id(+4) Graph(G250)"},
    {"paradoxdriver/fields/memo.db", "5.0", "850", "2", "1 (Id)", "", "Id(+4) MEMO(M250)"},
    {"paradoxdriver/fields/fmemo.db", "5.0", "850", "2", "1 (Id)", "", "Id(+4) FMEMO(F10)"},
    {"paradoxdriver/fields/ole.db", "5.0", "850", "1", "1 (Id)", "", "Id(+4) OLE(O10)"},
    {"paradoxdriver/fields/bytes.db", "5.0", "850", "1", "0", "", "BYTES(Y255)"},
    {"paradoxdriver/db/CUSTOMER.DB", "7.0", "1252", "20", "1 (CustNo)", "",
     "CustNo(+4) FirstName(A51) LastName(A50) EMail(A100) Street(A30) City(A15) State/Prov(A20) "
     "Zip/Postal Code(A10) Comments(M110) DateEntered(D4)"},
    {"paradoxdriver/db/HERCULES.DB", "7.0", "1252", "20", "1 (TEMPLATE)", "", "TEMPLATE(A80) HTML(M110)"},
    // The header claims 936 although the text is windows-1251.
    {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "7.0", "936", "2", "1 (Id)", "", "Id(+4) Note(M60)"},
    {"rparadox/extdata/biolife.db", "4.0", "437", "28", "1 (Species No)", "",
     "Species No(N8) Category(A15) Common_Name(A30) Species Name(A40) Length (cm)(N8) Length_In(N8) "
     "Notes(M60) Graphic(G10)"},
    {"rparadox/extdata/TypSammlung.DB", "7.0", "1252", "5", "2 (Alpha, Numerisch)", "",
     "Alpha(A30) Numerisch(N8) Währung($8) Integer kurz(S2) Integer lang(I4) BCD(#17) Datum(D4) "
     "Zeit(T4) Datum/Zeit(@8) Memo(M11) Logisch(L1) Zähler(+4) Binär(B10) Bytes(Y255)"},
    {"rparadox/extdata/empty.db", "7.0", "1252", "0", "0", "",
     "ID(I4) ScientificName(A30) CommonName(A30) Order(A20) Genus(A20) Notes(M20) Picture(G11)"},
    {"paradox-reader/data/testtab.DB", "5.0", "1252", "5", "1 (ID)", "",
     "ID(+4) ALPHA(A5) NUMBER(N8) MONEY($8) SHORT(S2) LONG(I4) BCD(#17) DATE(D4) TIME(T4) "
     "TIMESTAMP(@8) LOGICAL(L1) BINARY(Y5) BYTES(B10) MEMO(M11)"},
    {"openlp/easyworshipsongs/Songs.DB", "7.0", "437", "3", "2 (Title, Author)", "4096",
     "Title(A50) Author(A50) RecID(I4) Text Percentage Bottom(S2) Copyright(A100) Administrator(A50) "
     "Words(M250) Default Background(L1) BK Type(S2) BK Color(I4) BK Gradient Color1(I4) "
     "BK Gradient Color2(I4) BK Gradient Shading(S2) BK Gradient Variant(S2) BK Texture(S2) "
     "BK Bitmap Name(A255) BK Bitmap(B10) BK AspectRatio(S2) Favorite(S2) Last Modified(@8) "
     "Demo Data(L1) Song Number(A10) BK Thumbnail(B10) Override Enabled(L1) "
     "Font Size Limit Default(L1) Font Size Limit(S2) Font Name Default(L1) Font Name(A255) "
     "Text Color Default(L1) Text Color(I4) Shadow Color Default(L1) Shadow Color(I4) "
     "Outline Color Default(L1) Outline Color(I4) Shadow Text(S2) Outline Text(S2) Bold Text(S2) "
     "Italic Text(S2) Text Alignment(S2) Vert Alignment(S2) Text Percent Rect Default(L1) "
     "Text Percentage Left(S2) Text Percentage Top(S2) Text Percentage Right(S2) Vendor ID(I4)"},
};

TEST(PdxtoolInfo, EverySampleMatchesItsKnownFacts) {
  for (const SampleFacts& s : kSamples) {
    SCOPED_TRACE(s.path);
    std::string path = testing_support::SamplePath(s.path);
    // The skip returns from the test, so the first sample not found also leaves out the rows after
    // it.
    if (path.empty()) GTEST_SKIP() << "sample not found: " << s.path;
    ToolRun run = RunPdxtool({"info", path});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Info info = ParseInfo(run.out);
    // Looking up a fact that was not printed yields an empty string, so a missing line shows up as
    // a mismatch here.
    EXPECT_EQ(info.facts["version"], s.version);
    // Compares only the part before the first space, because the value may carry a remark: "1252
    // (text read as 437)" is cut to "1252". Without a space the whole value is used.
    EXPECT_EQ(info.facts["code page"].substr(0, info.facts["code page"].find(' ')), s.code_page);
    EXPECT_EQ(info.facts["records"], s.records);
    EXPECT_EQ(info.facts["key fields"], s.key_fields);
    // The expected answer follows from key_fields, where "0" means no key. The std::string makes
    // this a comparison of text rather than of pointers.
    EXPECT_EQ(info.facts["keyed"], std::string(s.key_fields) == "0" ? "no" : "yes");
    EXPECT_EQ(info.facts["encrypted"], "no");
    // Only the rows that give a block size, 2048 and 4096 here, are checked for it.
    if (*s.block_size) {
      EXPECT_EQ(info.facts["block size"], s.block_size);
    }
    // The stated number of fields must agree with the number of field lines parsed.
    EXPECT_EQ(info.facts["fields"], std::to_string(info.fields.size()));
    EXPECT_EQ(info.Notation(), s.fields);
    // Field numbers start at 1 and follow the order of the lines, so index 0 must show "1".
    for (size_t i = 0; i < info.fields.size(); ++i) EXPECT_EQ(info.fields[i][0], std::to_string(i + 1));
  }
}

// Every Paradox type with its name and the data-access type it is reported as.
TEST(PdxtoolInfo, FieldLinesNameTheTypes) {
  // field_line is a complete line of output with its six tab-separated columns: number, name,
  // type, letter, size and data-access type.
  struct Case {
    const char* sample;
    const char* field_line;
  };
  // The second column is the name from the table, the third the type, and the two can mislead: in
  // testtab the field BINARY has type Bytes (Y), while the field BYTES has type Binary (B).
  const Case kCases[] = {
      {"paradox-reader/data/testtab.DB", "1\tID\tAutoincrement\t+\t4\tftAutoInc"},
      {"paradox-reader/data/testtab.DB", "2\tALPHA\tAlpha\tA\t5\tftString"},
      {"paradox-reader/data/testtab.DB", "3\tNUMBER\tNumber\tN\t8\tftFloat"},
      {"paradox-reader/data/testtab.DB", "4\tMONEY\tMoney\t$\t8\tftCurrency"},
      {"paradox-reader/data/testtab.DB", "5\tSHORT\tShort\tS\t2\tftSmallint"},
      {"paradox-reader/data/testtab.DB", "6\tLONG\tLong\tI\t4\tftInteger"},
      {"paradox-reader/data/testtab.DB", "7\tBCD\tBCD\t#\t17\tftBCD"},
      {"paradox-reader/data/testtab.DB", "8\tDATE\tDate\tD\t4\tftDate"},
      {"paradox-reader/data/testtab.DB", "9\tTIME\tTime\tT\t4\tftTime"},
      {"paradox-reader/data/testtab.DB", "10\tTIMESTAMP\tTimestamp\t@\t8\tftDateTime"},
      {"paradox-reader/data/testtab.DB", "11\tLOGICAL\tLogical\tL\t1\tftBoolean"},
      {"paradox-reader/data/testtab.DB", "12\tBINARY\tBytes\tY\t5\tftBytes"},
      {"paradox-reader/data/testtab.DB", "13\tBYTES\tBinary\tB\t10\tftBlob"},
      {"paradox-reader/data/testtab.DB", "14\tMEMO\tMemo\tM\t11\tftMemo"},
      {"paradoxdriver/fields/fmemo.db", "2\tFMEMO\tFormatted memo\tF\t10\tftFmtMemo"},
      {"paradoxdriver/fields/ole.db", "2\tOLE\tOLE\tO\t10\tftParadoxOle"},
      {"paradoxdriver/fields/graphic240.db", "2\tGraph\tGraphic\tG\t250\tftGraphic"},
  };
  // Results are kept by path, so the fourteen testtab cases share one run and the seventeen cases
  // need four runs in all.
  std::map<std::string, ToolRun> runs;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field_line);
    std::string path = testing_support::SamplePath(c.sample);
    if (path.empty()) GTEST_SKIP() << "sample not found: " << c.sample;
    if (!runs.count(path)) runs[path] = RunPdxtool({"info", path});
    const ToolRun& run = runs[path];
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The newlines on both sides force a match of the whole line. Without the leading one, an
    // expected line starting with "1" could match the tail of a line numbered 11.
    EXPECT_NE(run.out.find(std::string("\n") + c.field_line + "\n"), std::string::npos) << run.out;
  }
}

// The field names of TypSammlung are cp1252; read as 437 they change.
TEST(PdxtoolInfo, CodePageOptionChangesHowNamesAreRead) {
  REQUIRE_SAMPLE(path, "rparadox/extdata/TypSammlung.DB");
  ToolRun run = RunPdxtool({"info", "--codepage", "437", path});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  Info info = ParseInfo(run.out);
  // The option leaves the header's own code page in the report and adds the one used for reading.
  EXPECT_EQ(info.facts["code page"], "1252 (text read as 437)");
  // Index 2 is the third field, Währung in the sample list above.
  EXPECT_EQ(info.fields[2][1], "W\u03A3hrung");  // 0xE4 is a-umlaut in 1252, sigma in 437
}

// Headers that name the wrong code page get a guess line; right ones none.
TEST(PdxtoolInfo, GuessesTheCodePageOfMislabelledText) {
  struct Case {
    const char* sample;
    const char* guess;  // "" = no line
  };
  // In the sample list above, NOTE1251 claims 936 and Songs claims 437, so both expect a different
  // guess; CUSTOMER claims 1252 and expects none.
  const Case kCases[] = {
      {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "1251"},
      {"openlp/easyworshipsongs/Songs.DB", "1252"},
      {"paradoxdriver/db/CUSTOMER.DB", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sample);
    REQUIRE_SAMPLE(path, c.sample);
    ToolRun run = RunPdxtool({"info", path});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Info info = ParseInfo(run.out);
    // Checks for the presence of the line as well as its absence, so a needless guess on a rightly
    // labelled table fails too.
    EXPECT_EQ(info.facts.count("code page guess"), *c.guess ? 1u : 0u) << run.out;
    if (*c.guess) {
      // Searches the raw output for the complete line, so any remark after the number would fail
      // the test.
      EXPECT_NE(run.out.find(std::string("\ncode page guess: ") + c.guess + "\n"), std::string::npos)
          << run.out;
    }
  }
}

}  // namespace
