// pdxtool create, append, set-blob, delete, check and the demo script:
// results read back through the engine, exit codes and one-line errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/support/synthetic_table.h"
#include "tests/tools/run_pdxtool.h"

namespace {

TEST(PdxtoolWrite, MalformedCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"set-blob", "T.DB", "1", "Notes"},
      {"delete", "T.DB"},
      {"delete", "T.DB", "first"},
      {"create", "T.DB"},
      {"create", "T.DB", "Id:Q"},
      {"create", "T.DB", "Id"},
      {"create", "T.DB", "Id:+", "--key"},
      {"check"},
      {"check", "a", "b"},
      {"append"},
  };
  for (const auto& args : cases) {
    ToolRun r = RunPdxtool(args);
    EXPECT_EQ(r.exit_code, 2) << testing::PrintToString(args) << r.err;
    EXPECT_NE(r.err.find("usage: pdxtool"), std::string::npos) << r.err;
  }
}

TEST(PdxtoolWrite, CreateAppendSetBlobDeleteAndCheck) {
  testing_support::TempDir dir;
  const std::string db = dir.File("CARTI.DB");
  ASSERT_EQ(RunPdxtool({"--codepage", "1250", "create", db, "Id:+;Titlu:A30;Note:M20;Poza:G10", "--key", "1"}).exit_code, 0);
  for (const char* title : {"Titlu=Ion", "Titlu=Maria", "Titlu=Ştefan"})
    ASSERT_EQ(RunPdxtool({"append", db, title, "Note=o notă"}).exit_code, 0);
  const std::string file = dir.File("value.bin");
  std::string value(5000, '\0');
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i * 7);
  testing_support::WriteFileBytes(file, value);
  ASSERT_EQ(RunPdxtool({"set-blob", db, "2", "note", file}).exit_code, 0);
  EXPECT_EQ(RunPdxtool({"blob", db, "2", "NOTE"}).out, value);
  EXPECT_EQ(RunPdxtool({"blob", db, "1", "Note"}).out, "o not\xe3");  // code page 1250
  ASSERT_EQ(RunPdxtool({"make-bmp", dir.File("p.gra"), "--graphic"}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"set-blob", db, "3", "Poza", dir.File("p.gra")}).exit_code, 0);
  ASSERT_EQ(RunPdxtool({"delete", db, "1"}).exit_code, 0);
  ToolRun check = RunPdxtool({"check", db});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  EXPECT_EQ(check.out, "");
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(paradox::Table::Open(db, {}, &t).ok());
  EXPECT_EQ(t->record_count(), 2u);
  EXPECT_EQ(t->info().code_page, 1250);
}

TEST(PdxtoolWrite, FailuresExitOneWithOneLine) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  testing_support::WriteFileBytes(dir.File("v"), "x");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"set-blob", db, "1", "City", dir.File("v")}, "not a BLOB field"},
      {{"set-blob", db, "1", "Nope", dir.File("v")}, "Nope"},
      {{"set-blob", db, "1", "Comments", dir.File("missing")}, "cannot read"},
      {{"delete", db, "21"}, "21"},
      {{"create", dir.File("x.db"), "M:M5"}, "size"},
  };
  for (const Case& c : cases) {
    ToolRun r = RunPdxtool(c.args);
    EXPECT_EQ(r.exit_code, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
}

// Two records' Comments pointing at the same slot: set-blob on either would
// free the other's value, so it fails naming the damage and writes nothing.
TEST(PdxtoolWrite, SetBlobRefusesACrossLinkedValue) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  {
    std::unique_ptr<paradox::Table> t;
    ASSERT_TRUE(paradox::Table::Open(db, {}, &t).ok());
    const paradox::Field& f = t->fields()[t->FieldIndex("Comments")];
    std::string from, to;
    ASSERT_TRUE(t->ReadRecord(1, &from).ok());
    ASSERT_TRUE(t->ReadRecord(5, &to).ok());
    std::string bytes = testing_support::ReadFileBytes(db);
    bytes.replace(bytes.find(to) + f.offset, f.width, from.substr(f.offset, f.width));
    testing_support::WriteFileBytes(db, bytes);
  }
  const std::string mb = testing_support::ReadFileBytes(dir.File("CUSTOMER.MB"));
  const std::string before = testing_support::ReadFileBytes(db);
  testing_support::WriteFileBytes(dir.File("v"), std::string(300, 'v'));
  ToolRun r = RunPdxtool({"set-blob", db, "2", "Comments", dir.File("v")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("record 6 field Comments"), std::string::npos) << r.err;
  EXPECT_EQ(testing_support::ReadFileBytes(db), before);
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("CUSTOMER.MB")), mb);
  EXPECT_EQ(RunPdxtool({"blob", db, "6", "Comments"}).out, RunPdxtool({"blob", db, "2", "Comments"}).out);
}

// A table of 70 blocks, so large enough that its chain is assumed, whose
// block 35 holds a record fewer than the header counts, every link intact:
// blob and set-blob past that block fail rather than reading or writing a
// neighbouring record; before it they work.
TEST(PdxtoolWrite, BlobPastABlockARecordShortFails) {
  constexpr uint64_t kPerBlock = 127;  // 16-byte records in 2 KiB blocks
  testing_support::SyntheticTable layout;
  layout.fields = {{"N", 0x04, 4}, {"M", 0x0C, 12}};
  layout.record_count = kPerBlock * 70;
  layout.fill = [](uint64_t i, char* r) {
    testing_support::PutRecordInteger(r, 4, static_cast<int64_t>(i));
    r[4] = static_cast<char>('a' + i % 26);  // the inline memo: one byte
    r[4 + 2 + 4] = 1;
  };
  std::string bytes = layout.Build();
  bytes[0x800 + 34 * 2048 + 4] -= 16;  // block 35's record offset
  testing_support::TempDir dir;
  const std::string db = dir.File("big.db");
  testing_support::WriteFileBytes(db, bytes);
  testing_support::WriteFileBytes(dir.File("v"), "z");
  const std::string past = std::to_string(36 * kPerBlock + 5);  // 1-based
  ToolRun r = RunPdxtool({"blob", db, past, "M"});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.err.find("records, the header counts"), std::string::npos) << r.err;
  r = RunPdxtool({"set-blob", db, past, "M", dir.File("v")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(testing_support::ReadFileBytes(db) == bytes) << "set-blob changed the table";

  r = RunPdxtool({"blob", db, "3", "M"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "c");
}

TEST(PdxtoolWrite, SecondWriterIsRefused) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  std::unique_ptr<paradox::Table> holder;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(db, o, &holder).ok());
  testing_support::WriteFileBytes(dir.File("v"), "x");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"delete", db, "1"},
        std::vector<std::string>{"set-blob", db, "1", "MEMO", dir.File("v")}}) {
    ToolRun r = RunPdxtool(args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_NE(r.err.find("locked"), std::string::npos) << r.err;
  }
  holder.reset();
  EXPECT_EQ(RunPdxtool({"delete", db, "1"}).exit_code, 0);
}

TEST(PdxtoolWrite, CheckPrintsEachProblem) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  std::string bytes = testing_support::ReadFileBytes(db);
  bytes[6] = 30;  // record count: the chain and the secondary index disagree
  testing_support::WriteFileBytes(db, bytes);
  ToolRun r = RunPdxtool({"check", db});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
  EXPECT_NE(r.err.find("2 problems"), std::string::npos) << r.err;
}

TEST(DemoScript, MakesCheckedTablesAndTheAlias) {
  testing_support::TempDir dir;
  const std::string cmd = "'" LORVANE_SOURCE_DIR "/scripts/make-demo.sh' '" PDXTOOL_PATH "' '" + dir.path() +
                          "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(RunPdxtool({"check", dir.File("CLIENTI.DB")}).exit_code, 0);
  std::string cfg = testing_support::ReadFileBytes(dir.File("aliases.cfg"));
  EXPECT_NE(cfg.find("[BALDUK]\nPATH=" + dir.path() + "\n"), std::string::npos) << cfg;
  std::unique_ptr<paradox::Table> t;
  ASSERT_TRUE(paradox::Table::Open(dir.File("CLIENTI.DB"), {}, &t).ok());
  ASSERT_GE(t->record_count(), 1u);
  std::string record, memo;
  ASSERT_TRUE(t->ReadRecord(0, &record).ok());
  ASSERT_TRUE(t->ReadBlob(record, t->FieldIndex("Note"), &memo).ok());
  EXPECT_NE(memo.find("\r\n"), std::string::npos);
  EXPECT_NE(memo.find('\xba'), std::string::npos);  // s with cedilla in 1250
  std::string picture;
  ASSERT_TRUE(t->ReadBlob(record, t->FieldIndex("Poza"), &picture).ok());
  EXPECT_EQ(picture.substr(0, 4), std::string("\x01\x00\x00\x01", 4));
  EXPECT_EQ(picture.substr(8, 2), "BM");
}

}  // namespace
