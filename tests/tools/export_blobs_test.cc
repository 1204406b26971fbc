// pdxtool export-blobs: one file per non-empty value, named by record number
// and key values, in the form the value's kind calls for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::ReadFolder;

// Three records keyed on Name and No: "Ana" 1, "Bob/x:y" 2, "Cristi" 3.
class ExportBlobs : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.File("T.DB");
    ASSERT_EQ(RunPdxtool({"--codepage", "1250", "create", table_, "Name:A20;No:S;Note:M20;Pic:G10;Raw:B10",
                          "--key", "2"})
                  .exit_code,
              0);
    raw_ = std::string("\x00\x01\xff\r\n", 5);
    testing_support::WriteFileBytes(dir_.File("raw.bin"), raw_);
    ASSERT_EQ(RunPdxtool({"append", table_, "Name=Ana", "No=1", "Note=o not\xc4\x83", "Raw=@" + dir_.File("raw.bin")})
                  .exit_code,
              0);
    ASSERT_EQ(RunPdxtool({"append", table_, "Name=Bob/x:y", "No=2"}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"append", table_, "Name=Cristi", "No=3", "Note=x\r\ny"}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"make-bmp", dir_.File("p.bmp")}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"set-blob", table_, "2", "Pic", dir_.File("p.bmp"), "--picture"}).exit_code, 0);
  }
  testing_support::TempDir dir_;
  testing_support::TempDir out_;
  std::string table_;
  std::string raw_;
};

TEST_F(ExportBlobs, OneFileForEachValueInItsForm) {
  struct Case {
    const char* field;
    std::map<std::string, std::string> files;
  };
  const std::string bmp = testing_support::ReadFileBytes(dir_.File("p.bmp"));
  const Case kCases[] = {
      {"Note", {{"1-Ana-1.txt", "o not\xc4\x83"}, {"3-Cristi-3.txt", "x\r\ny"}}},
      {"Pic", {{"2-Bob_x_y-2.bmp", bmp}}},
      {"Raw", {{"1-Ana-1.bin", raw_}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    const std::string dir = out_.File(c.field);  // created by the command
    ToolRun r = RunPdxtool({"export-blobs", table_, c.field, dir});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line off a terminal
    EXPECT_EQ(r.out, std::to_string(c.files.size()) + (c.files.size() == 1 ? " file" : " files") +
                         " written to " + dir + "\n");
    EXPECT_EQ(ReadFolder(dir), c.files);
  }
  // Running again replaces the files.
  ASSERT_EQ(RunPdxtool({"export-blobs", table_, "Raw", out_.File("Raw")}).exit_code, 0);
  EXPECT_EQ(ReadFolder(out_.File("Raw")).size(), 1u);
}

TEST_F(ExportBlobs, ShowsProgressOnATerminal) {
  int exit_code = -1;
  const std::string shown = RunOnTerminal({"export-blobs", table_, "Note", out_.File("n")}, "", &exit_code);
  EXPECT_EQ(exit_code, 0) << shown;
  EXPECT_NE(shown.find("export-blobs: record 3 of 3, 2 files written"), std::string::npos) << shown;
  EXPECT_NE(shown.find("2 files written to"), std::string::npos) << shown;
}

TEST_F(ExportBlobs, SampleTableNamesSortByRecordNumber) {
  const std::string sample = testing_support::SamplePath("paradoxdriver/db/CUSTOMER.DB");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  ToolRun r = RunPdxtool({"export-blobs", sample, "Comments", out_.File("c")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto files = ReadFolder(out_.File("c"));
  ASSERT_EQ(files.size(), 5u);  // records 1 to 5 hold comments
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name.substr(0, 3));
  EXPECT_EQ(names, (std::vector<std::string>{"01-", "02-", "03-", "04-", "05-"}));
}

TEST_F(ExportBlobs, Refusals) {
  testing_support::WriteFileBytes(out_.File("file"), "x");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* error;
  };
  const std::vector<Case> kCases = {
      {{"export-blobs", table_, "Note", out_.File("file")}, 1, "is not a folder"},
      {{"export-blobs", table_, "Name", out_.File("d")}, 1, "not a BLOB field"},
      {{"export-blobs", table_, "Note"}, 2, "TABLE, FIELD and DIR are needed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.error);
    ToolRun r = RunPdxtool(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

}  // namespace
