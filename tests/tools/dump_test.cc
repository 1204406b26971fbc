// pdxtool dump: value forms, BLOB lengths of every sample, output byte for byte
// as recorded, damaged BLOB files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"
#include "tests/support/samples.h"
#include "tests/support/value_text_cases.h"
#include "tests/tools/dump_members.h"
#include "tests/tools/run_pdxtool.h"

namespace {

// Runs `pdxtool dump` and compares its JSON lines with known values. Most tests go through
// DumpLines, which checks the exit code and gives one string per record, and then through Members,
// which maps a field name to the raw JSON text of its value; strings therefore keep their quotes
// in the expectations. Tables come from the samples, from a damaged copy of one, or are written
// here through the engine when a value form is needed that the samples lack. Whole outputs are
// also compared with recorded files.
std::vector<std::string> DumpLines(const std::vector<std::string>& args, int expected_exit = 0) {
  ToolRun run = RunPdxtool(args);
  EXPECT_EQ(run.exit_code, expected_exit) << run.err;
  return Lines(run.out);
}

TEST(PdxtoolDump, EveryValueFormOfTesttab) {
  REQUIRE_SAMPLE(path, "paradox-reader/data/testtab.DB");
  std::vector<std::string> lines = DumpLines({"dump", path});
  ASSERT_EQ(lines.size(), 5u);
  // Compared as a whole line, so the order of the members and the spacing between them are fixed
  // too; the later checks look at single members.
  EXPECT_EQ(lines[0],
            "{\"ID\": 1, \"ALPHA\": \"AAA\", \"NUMBER\": 111.11, \"MONEY\": 111.11, \"SHORT\": 111, "
            "\"LONG\": 111, \"BCD\": \"111.11\", \"DATE\": \"2011-11-11\", \"TIME\": \"11:11:11\", "
            "\"TIMESTAMP\": \"2011-11-11T11:11:11\", \"LOGICAL\": true, \"BINARY\": \"MTIzAAA=\", "
            "\"BYTES\": {\"length\": 1, \"sha256\": "
            "\"6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b\"}, "
            "\"MEMO\": {\"length\": 3, \"sha256\": "
            "\"f6e0a1e2ac41945a9aa7ff8a8aaa0cebc12a3bcc981a929ad5cf810a090e11ae\"}}");
  auto r2 = Members(lines[1]);
  // NUMBER is written as a bare JSON number but BCD as a string, which keeps its decimal digits as
  // they are, trailing zeros included.
  EXPECT_EQ(r2["NUMBER"], "-222.22");
  EXPECT_EQ(r2["SHORT"], "-222");
  EXPECT_EQ(r2["BCD"], "\"-222.22\"");
  EXPECT_EQ(r2["LOGICAL"], "false");
  EXPECT_EQ(r2["BYTES"], "null");
  // Looking up a name that is not in the line gives an empty string, not "null", so a field that
  // dump left out fails here as well.
  auto r4 = Members(lines[3]);
  for (const char* empty : {"NUMBER", "MONEY", "SHORT", "LONG", "BCD", "DATE", "TIME", "TIMESTAMP",
                            "LOGICAL", "BYTES", "MEMO"})
    EXPECT_EQ(r4[empty], "null") << empty;

  // --blobs: base64 of every padding length (1 byte "1", 3 bytes "111").
  lines = DumpLines({"dump", path, "--blobs"});
  ASSERT_EQ(lines.size(), 5u);
  // With --blobs the base64 text takes the place of the digest, while the length stays.
  auto b1 = Members(lines[0]);
  EXPECT_EQ(b1["BYTES"], "{\"length\": 1, \"base64\": \"MQ==\"}");
  EXPECT_EQ(b1["MEMO"], "{\"length\": 3, \"base64\": \"MTEx\"}");
}

TEST(PdxtoolDump, TypSammlungKeepsEmptyApartFromZeroAndDatesBeforeYearOne) {
  REQUIRE_SAMPLE(path, "rparadox/extdata/TypSammlung.DB");
  std::vector<std::string> lines = DumpLines({"dump", path});
  ASSERT_EQ(lines.size(), 5u);
  auto r3 = Members(lines[2]);
  EXPECT_EQ(r3["Alpha"], "\"Fünfter Datensatz\"");
  EXPECT_EQ(r3["Währung"], "13.002");
  // Day 1 is 0001-01-01 and day 0 is 0000-12-31. Year 0 is a leap year, so its 366 days run from 0
  // down to -365, and -366 is the last day of year -1.
  EXPECT_EQ(r3["Datum"], "\"-0001-12-31\"");  // day number -366
  EXPECT_EQ(r3["Zeit"], "\"01:10:12\"");
  EXPECT_EQ(r3["BCD"], "\"13.123457\"");
  // The 14 characters take in the comma after 40, so a length such as 400 does not match.
  EXPECT_EQ(r3["Memo"].substr(0, 14), "{\"length\": 40,");
  auto r4 = Members(lines[3]);  // zeros, not empties
  EXPECT_EQ(r4["Numerisch"], "0");
  EXPECT_EQ(r4["Integer kurz"], "0");
  EXPECT_EQ(r4["BCD"], "\"0.000000\"");
  EXPECT_EQ(r4["Datum"], "null");
  auto r5 = Members(lines[4]);
  EXPECT_EQ(r5["Datum"], "\"1999-09-09\"");
  EXPECT_EQ(r5["Integer kurz"], "-40");
  EXPECT_EQ(r5["Logisch"], "true");
}

// The calendar's edges and an empty BCD, as the window shows them too
// (tests/dataaccess/value_text_test.cc reads the same cases).
TEST(PdxtoolDump, CalendarEdgesAndEmptyValues) {
  testing_support::TempDir dir;
  const std::string path = dir.File("EDGES.DB");
  ASSERT_TRUE(testing_support::MakeValueTextTable(path).ok());
  const std::vector<std::string> lines = DumpLines({"dump", path});
  const auto& cases = testing_support::ValueTextCases();
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // A null text pointer stands for an empty value, which dump writes as null without quotes.
    // Other texts are put between quotes as they are, without JSON escaping.
    const std::string expected = cases[i].text ? "\"" + std::string(cases[i].text) + "\"" : "null";
    EXPECT_EQ(Members(lines[i])[cases[i].field], expected);
  }
}

// BLOB lengths by record, as the samples' README lists them (-1 = empty).
TEST(PdxtoolDump, BlobLengthsOfEverySample) {
  struct Case {
    const char* sample;
    const char* field;
    // One entry per record in table order; the number of entries is also the expected number of
    // records.
    std::vector<int> lengths;
  };
  const std::vector<int> biolife_graphics(28, 38886);
  const Case kCases[] = {
      {"paradoxdriver/fields/graphic240.db", "Graph", {20086}},
      {"paradoxdriver/fields/memo.db", "MEMO", {555, 12}},
      {"paradoxdriver/fields/fmemo.db", "FMEMO", {169, 726}},
      {"paradoxdriver/fields/ole.db", "OLE", {365928}},
      {"paradoxdriver/db/CUSTOMER.DB", "Comments",
       {32, 518, 318, 56864, 426, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {"paradoxdriver/db/HERCULES.DB", "HTML",
       {62, 106, 90, 347, 63, 16, 20, 17, 186, 472, 98, 126, 469, 96, 71, 149, 73, 359, 537, 409}},
      {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", "Note", {430, 56}},
      {"rparadox/extdata/biolife.db", "Graphic", biolife_graphics},
      {"rparadox/extdata/TypSammlung.DB", "Memo", {-1, -1, 40, -1, -1}},
      {"rparadox/extdata/TypSammlung.DB", "Binär", {-1, -1, -1, -1, -1}},
      {"paradox-reader/data/testtab.DB", "BYTES", {1, -1, -1, -1, -1}},
      {"paradox-reader/data/testtab.DB", "MEMO", {3, 3, 3, -1, 3}},
      {"openlp/easyworshipsongs/Songs.DB", "Words", {3069, 3110, 4892}},
      {"openlp/easyworshipsongs/Songs.DB", "BK Bitmap", {-1, -1, -1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.sample) + " " + c.field);
    std::string path = testing_support::SamplePath(c.sample);
    if (path.empty()) GTEST_SKIP() << "sample not found: " << c.sample;
    std::vector<std::string> lines = DumpLines({"dump", path});
    ASSERT_EQ(lines.size(), c.lengths.size());
    for (size_t r = 0; r < lines.size(); ++r) {
      std::string value = Members(lines[r])[c.field];
      // Stops at the opening quote of the digest, so only the length is compared, and exactly: 32
      // cannot match 320, because the comma follows the digits.
      std::string expected = c.lengths[r] < 0 ? "null"
                                               : "{\"length\": " + std::to_string(c.lengths[r]) +
                                                     ", \"sha256\": \"";
      EXPECT_EQ(value.substr(0, expected.size()), expected) << "record " << r + 1;
    }
  }
  // The first biolife notes, for a table of sub-allocated values.
  REQUIRE_SAMPLE(biolife, "rparadox/extdata/biolife.db");
  std::vector<std::string> lines = DumpLines({"dump", biolife});
  ASSERT_EQ(lines.size(), 28u);
  // The lengths of the notes in records 1 to 4.
  const int notes[] = {701, 334, 309, 350};
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(Members(lines[r])["Notes"].rfind("{\"length\": " + std::to_string(notes[r]) + ",", 0), 0u);
}

TEST(PdxtoolDump, EmptyTableWritesNothing) {
  REQUIRE_SAMPLE(path, "rparadox/extdata/empty.db");
  // An empty table is a success with no output, not an error.
  ToolRun run = RunPdxtool({"dump", path});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
}

// A table written here holds the values no sample has: text needing JSON
// escapes, days around year 1, milliseconds, negative timestamps.
TEST(PdxtoolDump, ValueFormsOfAWrittenTable) {
  using paradox::FieldType;
  using Kind = paradox::Value::Kind;
  testing_support::TempDir dir;
  const std::string path = dir.File("forms.db");
  paradox::TableSpec spec;
  spec.fields = {{"Text", FieldType::kAlpha, 40}, {"Day", FieldType::kDate, 0},
                 {"Clock", FieldType::kTime, 0},   {"Stamp", FieldType::kTimestamp, 0},
                 {"Real", FieldType::kNumber, 0}};
  ASSERT_TRUE(paradox::CreateTable(path, spec).ok());

  struct Case {
    // Index into spec.fields, and also into the names array used when the lines are read back.
    int field;
    Kind kind;
    // Days for a date, milliseconds since midnight for a time. Timestamps and numbers use real
    // instead.
    int64_t integer;
    double real;
    std::string text;  // cp1252 bytes
    std::string json;
  };
  // Times split into units: 45296789 ms is 12 h, 34 min and 56789 ms, giving 12:34:56.789; a
  // fraction of zero is not written. Timestamps count milliseconds on the same day scale:
  // 63716202001042 is 737456 whole days, 2020-02-01, and 3601042 ms, 01:00:01.042. The negative
  // one needs rounding down: it lies an hour into day -366, and rounding toward zero would give
  // day -365, a date one day late.
  const std::vector<Case> kCases = {
      {0, Kind::kText, 0, 0, "q\"b\\t\tn\ncr\r\x01 \xE9", "\"q\\\"b\\\\t\\tn\\ncr\\r\\u0001 é\""},
      {1, Kind::kDate, 1, 0, "", "\"0001-01-01\""},
      {1, Kind::kDate, 0, 0, "", "\"0000-12-31\""},
      {1, Kind::kDate, -365, 0, "", "\"0000-01-01\""},  // year 0 is a leap year
      {1, Kind::kDate, 730179, 0, "", "\"2000-02-29\""},
      {1, Kind::kDate, 736695, 0, "", "\"2018-01-01\""},
      {1, Kind::kDate, 3652059, 0, "", "\"9999-12-31\""},
      {1, Kind::kDate, 2147483647, 0, "", "\"5879611-07-11\""},  // far past std::chrono's years
      {1, Kind::kDate, -2147483647, 0, "", "\"-5879610-06-23\""},
      {2, Kind::kTime, 0, 0, "", "\"00:00:00\""},
      {2, Kind::kTime, 45296789, 0, "", "\"12:34:56.789\""},
      {2, Kind::kTime, 86399999, 0, "", "\"23:59:59.999\""},
      {3, Kind::kTimestamp, 0, 63716202001000.0, "", "\"2020-02-01T01:00:01\""},
      {3, Kind::kTimestamp, 0, 63716202001042.0, "", "\"2020-02-01T01:00:01.042\""},
      {3, Kind::kTimestamp, 0, -366 * 86400000.0 + 3600000, "", "\"-0001-12-31T01:00:00\""},
      {4, Kind::kFloat, 0, 0.1, "", "0.1"},
      {4, Kind::kFloat, 0, -2.5e-300, "", "-2.5e-300"},
  };
  {
    // Closed at the end of this scope, before pdxtool opens the same file as another process.
    std::unique_ptr<paradox::Table> table;
    paradox::OpenOptions options;
    options.writable = true;
    ASSERT_TRUE(paradox::Table::Open(path, options, &table).ok());
    for (const Case& c : kCases) {
      paradox::Value v;
      // The kind decides which of the members below counts; the case leaves the others at zero or
      // empty.
      v.kind = c.kind;
      v.integer = c.integer;
      v.real = c.real;
      v.bytes = c.text;
      paradox::FieldUpdate update{c.field, ""};
      paradox::Status s = paradox::EncodeField(table->fields()[c.field], v, &update.bytes);
      ASSERT_TRUE(s.ok()) << s.message();
      // Each case becomes a record of its own that sets a single field, so line i of the dump
      // belongs to case i.
      s = table->AppendRecord({update});
      ASSERT_TRUE(s.ok()) << s.message();
    }
  }
  std::vector<std::string> lines = DumpLines({"dump", path});
  ASSERT_EQ(lines.size(), kCases.size());
  const char* names[] = {"Text", "Day", "Clock", "Stamp", "Real"};
  for (size_t i = 0; i < kCases.size(); ++i) {
    auto members = Members(lines[i]);
    EXPECT_EQ(members[names[kCases[i].field]], kCases[i].json) << lines[i];
    // Fields the record did not set must still appear in its line.
    EXPECT_EQ(members.size(), 5u) << lines[i];
  }
}

// The whole output of every readable sample, byte for byte as recorded in
// tests/tools/golden (--blobs where the file stays small): any change to how
// records, values and BLOBs are read or written out shows here.
TEST(PdxtoolDump, SamplesDumpExactlyAsRecorded) {
  struct Case {
    const char* sample;
    // Whether a recorded --blobs output exists for this sample as well.
    bool blobs_too;
  };
  const Case kCases[] = {
      {"openlp/easyworshipsongs/Songs.DB", true},   {"paradox-reader/data/testtab.DB", true},
      {"paradoxdriver/db-at-ea01cc0e/NOTE1251.DB", true}, {"paradoxdriver/db/CUSTOMER.DB", false},
      {"paradoxdriver/db/HERCULES.DB", true},       {"paradoxdriver/fields/bytes.db", true},
      {"paradoxdriver/fields/fmemo.db", true},      {"paradoxdriver/fields/graphic240.db", false},
      {"paradoxdriver/fields/memo.db", true},       {"paradoxdriver/fields/ole.db", false},
      {"rparadox/extdata/TypSammlung.DB", true},    {"rparadox/extdata/biolife.db", false},
  };
  for (const Case& c : kCases) {
    const std::string path = testing_support::SamplePath(c.sample);
    if (path.empty()) {
      // A missing sample is a failure where samples are required and is passed over elsewhere;
      // either way the remaining samples are still compared.
      if (testing_support::SamplesRequired()) ADD_FAILURE() << "sample not found: " << c.sample;
      continue;
    }
    // The recorded file's name is the sample path without its extension and with slashes turned
    // into underscores: openlp/easyworshipsongs/Songs.DB becomes openlp_easyworshipsongs_Songs,
    // followed by .jsonl or .blobs.jsonl.
    std::string golden = c.sample;
    golden.resize(golden.find_last_of('.'));
    std::replace(golden.begin(), golden.end(), '/', '_');
    golden = LORVANE_SOURCE_DIR "/tests/tools/golden/" + golden;
    for (bool blobs : {false, true}) {
      if (blobs && !c.blobs_too) continue;
      ToolRun run = blobs ? RunPdxtool({"dump", path, "--blobs"}) : RunPdxtool({"dump", path});
      EXPECT_EQ(run.exit_code, 0) << c.sample << run.err;
      EXPECT_EQ(run.out, testing_support::ReadFileBytes(golden + (blobs ? ".blobs.jsonl" : ".jsonl")))
          << c.sample << (blobs ? " --blobs" : "");
    }
  }
}

// A damaged .MB spoils only the values stored in it; the rest is dumped.
TEST(PdxtoolDump, UnreadableBlobsAreMarkedAndFailTheRun) {
  REQUIRE_SAMPLE(sample, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  // Works on a copy, since the next step cuts the .MB short.
  std::string path = testing_support::CopyTable(sample, dir.path());
  std::filesystem::resize_file(dir.File("CUSTOMER.MB"), 4096);  // header block only

  ToolRun run = RunPdxtool({"dump", path});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err.rfind("pdxtool: ", 0), 0u) << run.err;
  // Four values cannot be read, yet the run reports one line on standard error; the details of
  // each stand in the JSON.
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(Members(lines[0])["Comments"].rfind("{\"length\": 32,", 0), 0u);  // in the record
  // Records 2 to 5, whose comments of 318 to 56864 bytes are stored in the .MB. Record 6 has an
  // empty comment, which needs nothing from that file and stays null.
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(Members(lines[r])["Comments"].rfind("{\"error\": \"", 0), 0u) << lines[r];
  EXPECT_EQ(Members(lines[5])["Comments"], "null");
  // The last record still comes out, so the run goes on past the unreadable values.
  EXPECT_EQ(Members(lines[19])["FirstName"], "\"Trent\"");
}

}  // namespace
