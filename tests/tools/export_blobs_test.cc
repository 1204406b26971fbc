// pdxtool export-blobs: one file per non-empty value, named by record number
// and key values, in the form the value's kind calls for.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "paradox/coding.h"
#include "paradox/file.h"
#include "paradox/paradox_table.h"
#include "paradox/table_impl.h"
#include "paradox/utf8.h"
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

// Keys too long for a file name: each value still gets a file, its name
// cut to fit, the record number in front.
TEST(ExportBlobsNames, LongKeysAreCutNotSkipped) {
  testing_support::TempDir dir;
  const std::string table = dir.File("K.DB");
  std::string fields;
  for (int k = 1; k <= 7; ++k) fields += "K" + std::to_string(k) + ":A60;";
  ASSERT_EQ(RunPdxtool({"--codepage", "1250", "create", table, fields + "Note:M20", "--key", "7"}).exit_code, 0);
  // "é" is one byte in code page 1250 and two in UTF-8.
  std::string e_acutes;
  for (int i = 0; i < 55; ++i) e_acutes += "\xc3\xa9";
  for (const std::string first : {"a", "b"}) {
    std::vector<std::string> args = {"append", table};
    for (int k = 1; k <= 7; ++k) args.push_back("K" + std::to_string(k) + "=" + first + e_acutes);
    args.push_back("Note=value " + first);
    ToolRun r = RunPdxtool(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  ToolRun r = RunPdxtool({"export-blobs", table, "Note", dir.File("out")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto files = ReadFolder(dir.File("out"));
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::string> contents;
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    size_t pos = 0;
    char32_t cp;
    while (pos < name.size()) ASSERT_TRUE(paradox::NextUtf8(name, &pos, &cp));
    contents.push_back(name.substr(0, 3) + bytes);
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"1-avalue a", "2-bvalue b"}));
}

// A table of `n` records, Id and a memo "value N" each, made through the
// engine (one pdxtool append per record would take long).
std::string MemoTable(const std::string& dir, int n) {
  paradox::TableSpec layout;
  layout.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Note", paradox::FieldType::kMemo, 11}};
  layout.key_fields = 1;
  const std::string path = dir + "/M.DB";
  if (!paradox::CreateTable(path, layout).ok()) return "";
  std::unique_ptr<paradox::TableImpl> t;
  paradox::OpenOptions options;
  options.writable = true;
  if (!paradox::TableImpl::Open(paradox::FileSystem::Default(), path, options, &t).ok()) return "";
  std::vector<std::vector<paradox::FieldUpdate>> records;
  for (int i = 0; i < n; ++i) {
    std::string id(4, '\0');
    paradox::PutRecordInt(id.data(), 4, i + 1);
    records.push_back({{0, id}, {1, "value " + std::to_string(i + 1) + " held in the .MB"}});
  }
  return t->AppendRecords(records).ok() ? path : "";
}

// The files are made durable together, not with a sync or two each.
TEST(ExportBlobsSyncs, AFewForAllTheFiles) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  testing_support::TempDir dir;
  constexpr int kValues = 300;
  const std::string table = MemoTable(dir.path(), kValues);
  ASSERT_FALSE(table.empty());
  const std::string log = dir.File("syncs");
  ToolRun r = RunProgram("/usr/bin/strace", {"-f", "-qq", "-o", log, "-e", "trace=fsync,fdatasync,syncfs,sync,sync_file_range",
                                              PDXTOOL_PATH, "export-blobs", table, "Note", dir.File("out")});
  if (r.exit_code != 0 && r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, std::to_string(kValues) + " files written to " + dir.File("out") + "\n");
  const auto files = ReadFolder(dir.File("out"));
  ASSERT_EQ(files.size(), static_cast<size_t>(kValues));  // no temporary file left
  EXPECT_EQ(files.at("001-1.txt"), "value 1 held in the .MB");
  const std::vector<std::string> syncs = Lines(testing_support::ReadFileBytes(log));
  EXPECT_LE(syncs.size(), 4u) << testing_support::ReadFileBytes(log);
}

// What a killed run left for the names it writes is removed; anything else
// that looks alike stays.
TEST_F(ExportBlobs, LeftoversOfAKilledRunAreRemoved) {
  const std::string out = out_.File("n");
  std::filesystem::create_directory(out);
  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> kCases = {
      {".1-Ana-1.txt.Qw3rTy", true},       // the temporary file of a value this run writes
      {".2-Bob_x_y-2.txt.Qw3rTy", false},  // record 2 has no note: no file of that name is made
      {".1-Ana-1.txt.Qw3rT", false},
      {".notes.txt.Qw3rTy", false},
  };
  for (const Case& c : kCases) testing_support::WriteFileBytes(out + "/" + c.name, "left");
  ToolRun r = RunPdxtool({"export-blobs", table_, "Note", out});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const Case& c : kCases) EXPECT_EQ(std::filesystem::exists(out + "/" + c.name), !c.removed) << c.name;
  EXPECT_EQ(testing_support::ReadFileBytes(out + "/1-Ana-1.txt"), "o not\xc4\x83");
}

}  // namespace
