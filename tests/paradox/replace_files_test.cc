// A replacement of a table's files left unfinished (NAME.DB-replace): the
// next open carries out a complete manifest, undoes an unmarked one, and
// leaves alone one it cannot trust; a program that cannot write reads the
// table as it is and refuses changes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "paradox/check.h"
#include "paradox/paradox_table.h"
#include "paradox/table_impl.h"
#include "tests/support/samples.h"
#include "tests/support/table_snapshot.h"
#include "tests/support/wrapping_fs.h"

namespace {

using paradox::FieldType;
using testing_support::ReadFileBytes;
using testing_support::ReadFolder;
using testing_support::WriteFileBytes;

// Every name in a folder, links included.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The old table T: Id, Name, Notes (memo), keyed: T.DB, T.MB, T.PX. The new
// one it is being replaced by: Id alone, unkeyed: T.DB (as T.DB-new).
class UnfinishedReplacement : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_EQ(::mkdir(table_dir_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other_dir_.c_str(), 0755), 0);
    paradox::TableSpec old_spec;
    old_spec.fields = {{"Id", FieldType::kLong, 0}, {"Name", FieldType::kAlpha, 20},
                       {"Notes", FieldType::kMemo, 20}};
    old_spec.key_fields = 1;
    ASSERT_TRUE(paradox::CreateTable(db_, old_spec).ok());
    paradox::TableSpec new_spec;
    new_spec.fields = {{"Id", FieldType::kLong, 0}};
    ASSERT_TRUE(paradox::CreateTable(other_dir_ + "/T.DB", new_spec).ok());
    new_db_ = ReadFileBytes(other_dir_ + "/T.DB");
    WriteFileBytes(victim_, "victim's own bytes");
  }

  void Reset() {
    std::filesystem::remove_all(table_dir_);
    std::filesystem::remove_all(other_dir_);
    SetUp();
  }

  std::string F(const std::string& name) const { return table_dir_ + "/" + name; }

  // The manifest of this replacement: the new .DB in place of the old,
  // the .MB and .PX go.
  static std::string Manifest(const char* mark) {
    return std::string(mark, 4) + "\nrename T.DB\nremove T.DB-journal\nremove T.MB\nremove T.PX\nend\n";
  }

  size_t OpenFields(paradox::FileSystem* fs = paradox::FileSystem::Default()) {
    std::unique_ptr<paradox::TableImpl> t;
    paradox::OpenOptions options;
    options.writable = true;
    paradox::Status s = paradox::TableImpl::Open(fs, db_, options, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    if (!s.ok()) return 0;
    refusal_ = t->ChangeRefusal();
    return t->fields().size();
  }

  testing_support::TempDir root_;
  const std::string table_dir_ = root_.File("table");
  const std::string other_dir_ = root_.File("other");
  const std::string db_ = table_dir_ + "/T.DB";
  const std::string victim_ = root_.File("victim");
  std::string new_db_;
  paradox::Status refusal_;
};

// Complete manifests, at every stage the renames and removals may have
// reached: the next open finishes the replacement.
TEST_F(UnfinishedReplacement, ACompleteManifestIsCarriedOut) {
  const std::vector<std::function<void(UnfinishedReplacement*)>> stages = {
      [](UnfinishedReplacement* f) { WriteFileBytes(f->F("T.DB-new"), f->new_db_); },
      [](UnfinishedReplacement* f) { WriteFileBytes(f->F("T.DB"), f->new_db_); },
      [](UnfinishedReplacement* f) {
        WriteFileBytes(f->F("T.DB"), f->new_db_);
        std::remove(f->F("T.MB").c_str());
      },
      [](UnfinishedReplacement* f) {
        WriteFileBytes(f->F("T.DB"), f->new_db_);
        std::remove(f->F("T.MB").c_str());
        std::remove(f->F("T.PX").c_str());
      },
  };
  for (size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE("stage " + std::to_string(i));
    Reset();
    WriteFileBytes(F("T.DB-journal"), "of the old table");
    stages[i](this);
    WriteFileBytes(F("T.DB-replace"), Manifest("LVR1"));
    EXPECT_EQ(OpenFields(), 1u);
    EXPECT_TRUE(refusal_.ok()) << refusal_.message();
    EXPECT_EQ(Names(table_dir_), std::vector<std::string>{"T.DB"});
    EXPECT_EQ(testing_support::CheckProblems(db_), std::vector<std::string>());
  }
}

// Without its mark the new files were not all durable: they go, and the
// old table stands, whatever follows the zeros.
TEST_F(UnfinishedReplacement, AnUnmarkedManifestIsUndone) {
  for (const std::string& manifest : {Manifest("\0\0\0\0"), std::string("\0\0\0\0\nrename T.DB\nren", 20),
                                      std::string(4, '\0'), std::string()}) {
    SCOPED_TRACE(testing::PrintToString(manifest));
    Reset();
    const auto before = ReadFolder(table_dir_);
    WriteFileBytes(F("T.DB-new"), new_db_);
    WriteFileBytes(F("T.DB-replace"), manifest);
    EXPECT_EQ(OpenFields(), 3u);
    EXPECT_TRUE(refusal_.ok()) << refusal_.message();
    // A torn manifest that did not get to name the temporary file leaves it.
    const bool named = manifest.find("rename T.DB\n") != std::string::npos;
    if (named) {
      EXPECT_EQ(ReadFolder(table_dir_), before);
    }
    EXPECT_FALSE(std::filesystem::exists(F("T.DB-replace")));
  }
}

// Manifests not to trust: never applied, left in place; the table reads as
// it is and refuses changes, naming the manifest; nothing outside changes.
TEST_F(UnfinishedReplacement, AManifestNotToTrustIsLeftAlone) {
  const struct {
    const char* name;
    std::function<void(UnfinishedReplacement*)> plant;
    const char* problem;
  } cases[] = {
      {"names a path outside",
       [](UnfinishedReplacement* f) {
         WriteFileBytes(f->F("T.DB-new"), f->new_db_);
         WriteFileBytes(f->F("T.DB-replace"), "LVR1\nrename T.DB\nremove ../victim\nend\n");
       },
       "../victim, which is not a file of the table"},
      {"names another table",
       [](UnfinishedReplacement* f) {
         WriteFileBytes(f->F("T.DB-new"), f->new_db_);
         WriteFileBytes(f->F("T.DB-replace"), "LVR1\nrename T.DB\nremove OTHER.DB\nend\n");
       },
       "OTHER.DB, which is not a file of the table"},
      {"a temporary file is a link",
       [](UnfinishedReplacement* f) {
         WriteFileBytes(f->F("T.DB-new"), f->new_db_);
         ASSERT_EQ(::symlink(f->victim_.c_str(), f->F("T.MB-new").c_str()), 0);
         WriteFileBytes(f->F("T.DB-replace"), "LVR1\nrename T.DB\nrename T.MB\nend\n");
       },
       "T.MB-new, which is a symbolic link"},
      {"the manifest is a link",
       [](UnfinishedReplacement* f) {
         WriteFileBytes(f->F("T.DB-new"), f->new_db_);
         WriteFileBytes(f->victim_, Manifest("LVR1"));
         ASSERT_EQ(::symlink(f->victim_.c_str(), f->F("T.DB-replace").c_str()), 0);
       },
       "it is a symbolic link"},
      {"cut short", [](UnfinishedReplacement* f) { WriteFileBytes(f->F("T.DB-replace"), "LVR1\nrename T.DB\n"); },
       "cut short"},
      {"no mark", [](UnfinishedReplacement* f) { WriteFileBytes(f->F("T.DB-replace"), "MZ\x90 and so on"); },
       "replacement mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.plant(this);
    const auto names = Names(table_dir_);
    const auto before = ReadFolder(table_dir_);
    const std::string victim = ReadFileBytes(victim_);
    EXPECT_EQ(OpenFields(), 3u);
    EXPECT_TRUE(refusal_.IsCorruption()) << refusal_.message();
    EXPECT_NE(refusal_.message().find("T.DB-replace is not a valid replacement of table T"), std::string::npos)
        << refusal_.message();
    EXPECT_NE(refusal_.message().find(c.problem), std::string::npos) << refusal_.message();
    EXPECT_EQ(Names(table_dir_), names);
    EXPECT_EQ(ReadFolder(table_dir_), before);
    EXPECT_EQ(ReadFileBytes(victim_), victim);
    const auto problems = testing_support::CheckProblems(db_);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front().rfind("T.DB-replace: T.DB-replace is not a valid replacement", 0), 0u)
        << problems.front();
  }
}

// Write access to nothing: the file system a program sees when it may only read.
class ReadOnlyFs : public testing_support::WrappingFileSystem {
 public:
  bool CanWrite(const std::string&) override { return false; }
  paradox::Status Lock(const std::string& path, paradox::LockKind kind,
                       std::unique_ptr<paradox::FileLock>* lock) override {
    if (kind != paradox::LockKind::kShared) return paradox::Status::ReadOnly("read-only");
    return WrappingFileSystem::Lock(path, kind, lock);
  }
  paradox::Status Remove(const std::string&) override { return paradox::Status::ReadOnly("read-only"); }
  paradox::Status Rename(const std::string&, const std::string&) override {
    return paradox::Status::ReadOnly("read-only");
  }

 private:
  std::unique_ptr<paradox::File> Wrap(std::unique_ptr<paradox::File> file, const std::string&) override {
    return file;
  }
};

TEST_F(UnfinishedReplacement, AProgramThatCannotWriteReadsAndReportsIt) {
  WriteFileBytes(F("T.DB-new"), new_db_);
  WriteFileBytes(F("T.DB-replace"), Manifest("LVR1"));
  const auto before = ReadFolder(table_dir_);
  ReadOnlyFs fs;
  EXPECT_EQ(OpenFields(&fs), 3u);
  EXPECT_TRUE(refusal_.IsReadOnly());
  EXPECT_EQ(refusal_.message(),
            "A replacement of table T (T.DB-replace) is unfinished; opening the table with write access to "
            "its folder finishes it");
  EXPECT_EQ(ReadFolder(table_dir_), before);
  std::vector<std::string> problems;
  ASSERT_TRUE(paradox::CheckTable(&fs, db_, &problems).ok());
  EXPECT_EQ(problems, std::vector<std::string>{"T.DB-replace: an interrupted replacement of the table's files "
                                               "left this; opening the table finishes it"});
  // One that can write finishes it.
  EXPECT_EQ(OpenFields(), 1u);
  EXPECT_EQ(Names(table_dir_), std::vector<std::string>{"T.DB"});
}

}  // namespace
