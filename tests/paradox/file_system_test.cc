// The POSIX file layer and its in-memory twin: reads past the end, locks,
// sibling lookup in any letter case, write permission, files that are not
// regular files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paradox/file.h"
#include "paradox/memory_file_system.h"
#include "tests/support/samples.h"

namespace {

using paradox::FileSystem;
using paradox::LockKind;
using paradox::OpenMode;

class FileSystemTest : public testing::TestWithParam<bool /* in memory */> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      memory_ = std::make_unique<paradox::MemoryFileSystem>();
      fs_ = memory_.get();
      root_ = "mem";
    } else {
      fs_ = FileSystem::Default();
      root_ = dir_.path();
    }
  }
  void Put(const std::string& name, const std::string& bytes) {
    if (memory_) {
      memory_->SetFile(root_ + "/" + name, bytes);
    } else {
      testing_support::WriteFileBytes(root_ + "/" + name, bytes);
    }
  }
  std::string P(const std::string& name) const { return root_ + "/" + name; }

  testing_support::TempDir dir_;
  std::unique_ptr<paradox::MemoryFileSystem> memory_;
  FileSystem* fs_ = nullptr;
  std::string root_;
};

TEST_P(FileSystemTest, ReadsExactlyOrReportsTheShortFile) {
  Put("a.db", "0123456789");
  std::unique_ptr<paradox::File> f;
  ASSERT_TRUE(fs_->Open(P("a.db"), OpenMode::kRead, &f).ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 10u);
  char buf[4];
  ASSERT_TRUE(f->ReadAt(6, 4, buf).ok());
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_TRUE(f->ReadAt(8, 4, buf).IsCorruption());
  EXPECT_TRUE(fs_->Open(P("missing.db"), OpenMode::kRead, &f).IsNotFound());
}

// Pieces at a stride: few (read one by one) and many (the POSIX file hands
// them to the kernel together, more than it keeps in flight at once); a
// piece running past the end fails as ReadAt does, wherever it is.
TEST_P(FileSystemTest, ReadsPiecesAtAStride) {
  constexpr size_t kStride = 37;
  std::string bytes(kStride * 1000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  Put("a.db", bytes);
  std::unique_ptr<paradox::File> f;
  ASSERT_TRUE(fs_->Open(P("a.db"), OpenMode::kRead, &f).ok());
  for (size_t count : {size_t{1}, size_t{3}, size_t{700}, size_t{1000}}) {
    std::string out(count * 6, 'x');
    ASSERT_TRUE(f->ReadStrided(5, kStride, count, 6, out.data()).ok()) << count;
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(out.substr(i * 6, 6), bytes.substr(5 + i * kStride, 6)) << count << " " << i;
    }
  }
  std::string out(1000 * 6, 'x');
  EXPECT_TRUE(f->ReadStrided(kStride - 3, kStride, 1000, 6, out.data()).IsCorruption());
}

TEST_P(FileSystemTest, WritesTruncatesAndRenames) {
  std::unique_ptr<paradox::File> f;
  ASSERT_TRUE(fs_->Open(P("w.db"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(f->WriteAt(4, "xy").ok());
  ASSERT_TRUE(f->Sync().ok());
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 6u);
  ASSERT_TRUE(f->Truncate(5).ok());
  ASSERT_TRUE(f->Size(&size).ok());
  EXPECT_EQ(size, 5u);
  f.reset();
  ASSERT_TRUE(fs_->Rename(P("w.db"), P("v.db")).ok());
  EXPECT_FALSE(fs_->Exists(P("w.db")));
  ASSERT_TRUE(fs_->Exists(P("v.db")));
  ASSERT_TRUE(fs_->Remove(P("v.db")).ok());
  EXPECT_FALSE(fs_->Exists(P("v.db")));
}

// Which lock a second open of the table gets while a first one holds
// another: readers share with each other and with a writer's session, a
// change needs the data lock alone, and sole use excludes everything.
TEST_P(FileSystemTest, LocksConflictWithoutWaiting) {
  Put("t.db", "x");
  constexpr LockKind S = LockKind::kShared, R = LockKind::kWriter, W = LockKind::kWrite,
                     X = LockKind::kExclusive;
  struct Case {
    LockKind held, wanted;
    bool granted;
  } cases[] = {
      {S, S, true},  {S, R, true},  {S, W, false}, {S, X, false},
      {R, S, true},  {R, R, false}, {R, W, true},  {R, X, false},
      {W, S, false}, {W, R, true},  {W, W, false}, {W, X, false},
      {X, S, false}, {X, R, false}, {X, W, false}, {X, X, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.held) << " then " << static_cast<int>(c.wanted));
    std::unique_ptr<paradox::FileLock> first, second;
    ASSERT_TRUE(fs_->Lock(P("t.db"), c.held, &first).ok());
    paradox::Status s = fs_->Lock(P("t.db"), c.wanted, &second);
    EXPECT_EQ(s.ok(), c.granted) << s.message();
    if (!c.granted) {
      EXPECT_TRUE(s.IsLocked()) << s.message();
    }
    // Released with its holder.
    second.reset();
    first.reset();
    EXPECT_TRUE(fs_->Lock(P("t.db"), c.wanted, &second).ok());
  }
  std::unique_ptr<paradox::FileLock> lock;
  EXPECT_TRUE(fs_->Lock(P("missing.db"), LockKind::kShared, &lock).IsNotFound());
}

// A program that cannot write the table can only take a reader's lock.
TEST_P(FileSystemTest, OnlyReadersLockAFileTheyCannotWrite) {
  if (!memory_ && geteuid() == 0) GTEST_SKIP() << "root may write anything";
  Put("t.db", "x");
  if (memory_) {
    memory_->SetReadOnly(P("t.db"), true);
  } else {
    chmod(P("t.db").c_str(), 0444);
  }
  std::unique_ptr<paradox::FileLock> lock;
  for (LockKind kind : {LockKind::kWriter, LockKind::kWrite, LockKind::kExclusive})
    EXPECT_TRUE(fs_->Lock(P("t.db"), kind, &lock).IsReadOnly()) << static_cast<int>(kind);
  EXPECT_TRUE(fs_->Lock(P("t.db"), LockKind::kShared, &lock).ok());
}

TEST_P(FileSystemTest, FindsSiblingsInAnyLetterCase) {
  Put("Bio.db", "x");
  Put("BIO.Mb", "x");
  Put("other.px", "x");
  EXPECT_EQ(fs_->FindSibling(P("Bio.db"), "MB"), P("BIO.Mb"));
  EXPECT_EQ(fs_->FindSibling(P("Bio.db"), "mb"), P("BIO.Mb"));
  EXPECT_EQ(fs_->FindSibling(P("Bio.db"), "PX"), "");
}

// Creating makes a new file or fails: what has the name keeps its bytes.
TEST_P(FileSystemTest, CreateNeverTruncatesAnExistingFile) {
  Put("t.db", "old bytes");
  std::unique_ptr<paradox::File> f;
  EXPECT_FALSE(fs_->Open(P("t.db"), OpenMode::kCreate, &f).ok());
  ASSERT_TRUE(fs_->Open(P("t.db"), OpenMode::kRead, &f).ok());
  std::string bytes(9, '\0');
  ASSERT_TRUE(f->ReadAt(0, 9, bytes.data()).ok());
  EXPECT_EQ(bytes, "old bytes");
}

INSTANTIATE_TEST_SUITE_P(Both, FileSystemTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "Memory" : "Posix";
                         });

TEST(PosixFileSystemTest, CanWriteFollowsFileAndFolderPermissions) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
  testing_support::TempDir dir;
  FileSystem* fs = FileSystem::Default();
  testing_support::WriteFileBytes(dir.File("t.db"), "x");
  EXPECT_TRUE(fs->CanWrite(dir.File("t.db")));
  EXPECT_TRUE(fs->CanWrite(dir.File("new.db")));
  chmod(dir.File("t.db").c_str(), 0444);
  EXPECT_FALSE(fs->CanWrite(dir.File("t.db")));
  std::unique_ptr<paradox::File> f;
  EXPECT_TRUE(fs->Open(dir.File("t.db"), OpenMode::kReadWrite, &f).IsReadOnly());
  chmod(dir.path().c_str(), 0555);
  EXPECT_FALSE(fs->CanWrite(dir.File("new.db")));
  chmod(dir.path().c_str(), 0755);
}

// A FIFO (or any file that is not a regular file) in place of a table's
// file is refused at once: opening it must not wait for a writer.
TEST(PosixFileSystemTest, RefusesFilesThatAreNotRegular) {
  testing_support::TempDir dir;
  FileSystem* fs = FileSystem::Default();
  const std::string fifo = dir.File("t.db");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // An open end keeps an unguarded open from blocking, so the test ends
  // either way.
  const int other_end = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(other_end, 0);
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite}) {
    std::unique_ptr<paradox::File> f;
    paradox::Status s = fs->Open(fifo, mode, &f);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "Cannot open t.db: not a regular file");
  }
  // Creating makes a new file only: the name is taken.
  std::unique_ptr<paradox::File> created;
  EXPECT_EQ(fs->Open(fifo, OpenMode::kCreate, &created).message(), "Cannot open t.db: File exists");
  for (LockKind kind : {LockKind::kShared, LockKind::kWriter}) {
    std::unique_ptr<paradox::FileLock> lock;
    EXPECT_EQ(fs->Lock(fifo, kind, &lock).message(), "Cannot open t.db: not a regular file");
  }
  close(other_end);
  std::unique_ptr<paradox::File> f;
  EXPECT_EQ(fs->Open(dir.path(), OpenMode::kRead, &f).code(), paradox::Status::Code::kNotATable);
}

}  // namespace

namespace {

// A link in place of a file: read through, never written through, never
// created through; removing it removes the link alone.
TEST(PosixFileSystemTest, NeverWritesThroughALink) {
  testing_support::TempDir dir;
  FileSystem* fs = FileSystem::Default();
  const std::string victim = dir.File("victim"), nowhere = dir.File("nowhere");
  testing_support::WriteFileBytes(victim, "victim");
  ASSERT_EQ(symlink(victim.c_str(), dir.File("t.db").c_str()), 0);
  ASSERT_EQ(symlink(nowhere.c_str(), dir.File("t.mb").c_str()), 0);
  EXPECT_TRUE(fs->IsLink(dir.File("t.db")));
  std::unique_ptr<paradox::File> f;
  EXPECT_TRUE(fs->Open(dir.File("t.db"), OpenMode::kRead, &f).ok());
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kCreate}) {
    for (const char* name : {"t.db", "t.mb"}) {
      paradox::Status s = fs->Open(dir.File(name), mode, &f);
      EXPECT_FALSE(s.ok()) << name;
    }
  }
  EXPECT_EQ(fs->Open(dir.File("t.db"), OpenMode::kReadWrite, &f).message(),
            "t.db is a symbolic link; changes are not written through links");
  for (LockKind kind : {LockKind::kWriter, LockKind::kWrite, LockKind::kExclusive}) {
    std::unique_ptr<paradox::FileLock> lock;
    EXPECT_TRUE(fs->Lock(dir.File("t.db"), kind, &lock).IsReadOnly());
  }
  std::unique_ptr<paradox::FileLock> shared;
  EXPECT_TRUE(fs->Lock(dir.File("t.db"), LockKind::kShared, &shared).ok());
  ASSERT_TRUE(fs->Remove(dir.File("t.db")).ok());
  EXPECT_EQ(testing_support::ReadFileBytes(victim), "victim");
  EXPECT_FALSE(fs->Exists(nowhere));
}

}  // namespace
