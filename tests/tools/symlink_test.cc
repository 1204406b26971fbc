// Symbolic links among a table's files or its temporary names: no write
// command may change anything outside the table's folder. A link in the
// table's family leaves it readable and refuses changes, naming the link;
// a temporary name planted as a link is removed, never written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A folder with the table and, beside it, a folder that is not the table's:
// a victim file there (all zeros, as a fresh .MB's blocks might be) and a
// path where nothing is.
class LinkedFiles : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(::mkdir(table_dir_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(outside_.c_str(), 0755), 0);
    WriteFileBytes(value_, std::string(3000, 'v'));
  }

  // T: Id (Long), Note (Memo): one record with its memo in the .MB.
  void MakeMemoTable() {
    ASSERT_EQ(RunPdxtool({"create", db_, "Id:I;Note:M20"}).exit_code, 0);
    ASSERT_EQ(RunPdxtool({"append", db_, "Id=1", "Note=@" + value_}).exit_code, 0);
  }

  void Plant(const std::string& name, const std::string& target) {
    ASSERT_EQ(::symlink(target.c_str(), (table_dir_ + "/" + name).c_str()), 0) << name;
  }

  // Moves a file of the table out of its folder and leaves a link to it.
  void MoveOutAndLink(const std::string& name) {
    const std::string moved = outside_ + "/" + name;
    ASSERT_EQ(std::rename((table_dir_ + "/" + name).c_str(), moved.c_str()), 0) << name;
    Plant(name, moved);
  }

  // Nothing outside the table's folder changed: the victim holds its bytes,
  // the dangling target was not created, a moved file is as it was.
  void ExpectOutsideUntouched(const std::map<std::string, std::string>& before,
                              const std::string& what) {
    EXPECT_EQ(testing_support::ReadFolder(outside_), before) << what;
    EXPECT_FALSE(Exists(dangling_)) << what;
  }

  testing_support::TempDir root_;
  const std::string table_dir_ = root_.File("table");
  const std::string outside_ = root_.File("outside");
  const std::string db_ = table_dir_ + "/T.DB";
  const std::string victim_ = outside_ + "/victim";
  const std::string dangling_ = outside_ + "/dangling";
  const std::string value_ = root_.File("value");
  const std::string password_ = root_.File("password");
};

// Every write command against a table one of whose files (or whose journal)
// is a link: refused, exit 1, the link named; reading still works.
TEST_F(LinkedFiles, ALinkInTheTablesFamilyRefusesEveryChange) {
  WriteFileBytes(password_, "secret\n");
  struct Case {
    const char* name;
    std::function<void(LinkedFiles*)> plant;
    const char* link;  // the name the refusal gives
  } cases[] = {
      {"dangling journal", [](LinkedFiles* f) { f->Plant("T.DB-journal", f->dangling_); }, "T.DB-journal"},
      {"journal to a victim", [](LinkedFiles* f) { f->Plant("T.DB-journal", f->victim_); }, "T.DB-journal"},
      {"MB to an all-zero file",
       [](LinkedFiles* f) {
         WriteFileBytes(f->victim_, std::string(3 * 4096, '\0'));
         ASSERT_EQ(std::remove((f->table_dir_ + "/T.MB").c_str()), 0);
         f->Plant("T.MB", f->victim_);
       },
       "T.MB"},
      {"MB moved out", [](LinkedFiles* f) { f->MoveOutAndLink("T.MB"); }, "T.MB"},
      {"DB moved out", [](LinkedFiles* f) { f->MoveOutAndLink("T.DB"); }, "T.DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::system(("rm -rf '" + table_dir_ + "' '" + outside_ + "'/*").c_str()), 0);
    ASSERT_EQ(::mkdir(table_dir_.c_str(), 0755), 0);
    WriteFileBytes(victim_, "victim's own bytes");
    MakeMemoTable();
    c.plant(this);
    const auto before = testing_support::ReadFolder(outside_);
    const std::vector<std::vector<std::string>> commands = {
        {"set-blob", db_, "1", "Note", value_},
        {"append", db_, "Id=2", "Note=@" + value_},
        {"delete", db_, "1"},
        {"protect", db_, "--password-file", password_},
        {"create", db_, "Id:I", "--replace"},
    };
    for (const auto& args : commands) {
      ToolRun r = RunPdxtool(args);
      EXPECT_EQ(r.exit_code, 1) << args[0] << ": " << r.err;
      EXPECT_NE(r.err.find(std::string(c.link) + " is a symbolic link; changes are not written through links"),
                std::string::npos)
          << args[0] << ": " << r.err;
      ExpectOutsideUntouched(before, args[0]);
      EXPECT_TRUE(IsLink(table_dir_ + "/" + c.link)) << args[0];
    }
    // Still readable.
    ToolRun info = RunPdxtool({"info", db_});
    EXPECT_EQ(info.exit_code, 0) << info.err;
    EXPECT_NE(info.out.find("records: 1"), std::string::npos) << info.out;
  }
}

// The indexes of a keyed table: a link among them refuses a delete.
TEST_F(LinkedFiles, ALinkedIndexRefusesChanges) {
  REQUIRE_SAMPLE(src, "paradoxdriver/db/CUSTOMER.DB");
  for (const char* name : {"CUSTOMER.PX", "CUSTOMER.X06", "CUSTOMER.Y06"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(std::system(("rm -rf '" + table_dir_ + "' '" + outside_ + "'/*").c_str()), 0);
    ASSERT_EQ(::mkdir(table_dir_.c_str(), 0755), 0);
    const std::string db = testing_support::CopyTable(src, table_dir_);
    MoveOutAndLink(name);
    const auto before = testing_support::ReadFolder(outside_);
    for (const auto& args : std::vector<std::vector<std::string>>{{"delete", db, "1"},
                                                                  {"append", db, "City=Oslo"}}) {
      ToolRun r = RunPdxtool(args);
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_NE(r.err.find(std::string(name) + " is a symbolic link"), std::string::npos) << r.err;
      ExpectOutsideUntouched(before, args[0]);
    }
  }
}

// Temporary names of `create --replace` planted as links, to the victim
// and to nowhere: they are removed and the new files made in their place.
TEST_F(LinkedFiles, CreateReplaceRemovesPlantedTemporaryLinks) {
  MakeMemoTable();
  WriteFileBytes(victim_, "victim's own bytes");
  Plant("T.DB-new", victim_);
  Plant("T.MB-new", dangling_);
  const auto before = testing_support::ReadFolder(outside_);
  ToolRun r = RunPdxtool({"create", db_, "Id:I;Memo:M30", "--replace"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectOutsideUntouched(before, "create --replace");
  for (const auto& [name, bytes] : testing_support::ReadFolder(table_dir_)) {
    EXPECT_FALSE(IsLink(table_dir_ + "/" + name)) << name;
    EXPECT_FALSE(name.ends_with("-new")) << name;
  }
  EXPECT_FALSE(Exists(db_ + "-new"));
  EXPECT_FALSE(Exists(table_dir_ + "/T.MB-new"));
  EXPECT_FALSE(IsLink(db_));
  EXPECT_FALSE(IsLink(table_dir_ + "/T.MB"));
  EXPECT_EQ(RunPdxtool({"check", db_}).exit_code, 0);
}

}  // namespace
