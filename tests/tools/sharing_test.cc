// pdxtool next to another program that has the table open: reading
// commands work while a writer holds the table, waiting for a change under
// way; writing commands are refused as "locked" by another writer at once,
// by a reader after a short wait; and files that are not regular files are refused at
// once instead of blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "paradox/paradox_table.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using Args = std::vector<std::string>;

TEST(PdxtoolSharing, ReadersWorkWhileAWriterHoldsTheTable) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  testing_support::WriteFileBytes(dir.File("v"), "stored by pdxtool");
  const Args readers[] = {{"info", db}, {"dump", db}, {"blob", db, "1", "MEMO"}, {"check", db}};
  std::vector<ToolRun> alone;
  for (const Args& args : readers) alone.push_back(RunPdxtool(args));

  std::unique_ptr<paradox::Table> writer;
  paradox::OpenOptions o;
  o.writable = true;
  ASSERT_TRUE(paradox::Table::Open(db, o, &writer).ok());
  ASSERT_TRUE(writer->writable());
  for (size_t i = 0; i < std::size(readers); ++i) {
    ToolRun r = RunPdxtool(readers[i]);
    EXPECT_EQ(r.exit_code, 0) << readers[i][0] << ": " << r.err;
    EXPECT_EQ(r.out, alone[i].out) << readers[i][0];
  }
  for (const Args& args : {Args{"set-blob", db, "1", "MEMO", dir.File("v")}, Args{"delete", db, "2"}}) {
    ToolRun r = RunPdxtool(args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "pdxtool: Table memo is locked by another program\n") << args[0];
  }
  // The writer's change is seen by the next reader, while it still holds the table.
  ASSERT_TRUE(writer->UpdateRecord(0, {{1, "changed by the holder"}}).ok());
  ToolRun r = RunPdxtool({"blob", db, "1", "MEMO"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "changed by the holder");
  writer.reset();
  EXPECT_EQ(RunPdxtool({"set-blob", db, "1", "MEMO", dir.File("v")}).exit_code, 0);
}

// A writer storing value after value while pdxtool reads: every read waits
// for the change under way and gives one whole value that was stored; none
// sees a half-made one, none fails.
TEST(PdxtoolSharing, ReadsDuringStoresSeeWholeValuesOnly) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  const std::string values[] = {std::string(700, 'a'), std::string(6000, 'b'), std::string(40, 'c')};
  const ToolRun original = RunPdxtool({"blob", db, "1", "MEMO"});
  ASSERT_EQ(original.exit_code, 0);
  // The writer stores until the reads are done and the pipe is closed.
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(done[1]);
    fcntl(done[0], F_SETFL, O_NONBLOCK);
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions o;
    o.writable = true;
    if (!paradox::Table::Open(db, o, &t).ok()) _exit(2);
    int stored = 0;
    char byte;
    for (int i = 0; read(done[0], &byte, 1) < 0 && errno == EAGAIN; ++i) {
      paradox::Status s = t->UpdateRecord(0, {{1, values[i % 3]}});
      if (s.ok()) ++stored;
      else if (!s.IsLocked()) _exit(3);
      usleep(1000);
    }
    _exit(stored > 0 ? 0 : 4);
  }
  ASSERT_GT(writer, 0);
  close(done[0]);
  for (int i = 0; i < 40; ++i) {
    const Args args = i % 2 ? Args{"blob", db, "1", "MEMO"} : Args{"dump", db};
    ToolRun r = RunPdxtool(args);
    ASSERT_EQ(r.exit_code, 0) << args[0] << ": " << r.err;
    if (args[0] == "blob") {
      EXPECT_TRUE(r.out == original.out || r.out == values[0] || r.out == values[1] || r.out == values[2])
          << r.out.size() << " bytes";
    }
  }
  close(done[1]);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(RunPdxtool({"check", db}).exit_code, 0);
}

// The other way round: a change waits for a reader about to close the
// table, and is refused only when the reader keeps it.
TEST(PdxtoolSharing, AChangeWaitsForAReaderThatIsAboutDone) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  testing_support::TempDir dir;
  const std::string db = testing_support::CopyTable(src, dir.path());
  testing_support::WriteFileBytes(dir.File("v"), "stored after the reader");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    close(ready[0]);
    std::unique_ptr<paradox::Table> t;
    if (!paradox::Table::Open(db, {}, &t).ok()) _exit(2);
    (void)!write(ready[1], "r", 1);
    usleep(300000);
    _exit(0);
  }
  ASSERT_GT(reader, 0);
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  ToolRun r = RunPdxtool({"set-blob", db, "1", "MEMO", dir.File("v")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_EQ(RunPdxtool({"blob", db, "1", "MEMO"}).out, "stored after the reader");
}

// A FIFO in place of the .DB or the .MB: every command ends at once with a
// clear error (nobody opens the FIFO's other end, so an open that waited
// would never return; the run is killed after a minute then).
TEST(PdxtoolSharing, FilesThatAreNotRegularAreRefused) {
  REQUIRE_SAMPLE(src, "paradoxdriver/fields/memo.db");
  struct Case {
    const char* fifo;
    Args args;  // TABLE stands for the table's path
    const char* error;
  } cases[] = {
      {"memo.db", {"info", "TABLE"}, "pdxtool: Cannot open memo.db: not a regular file\n"},
      {"memo.db", {"check", "TABLE"}, "pdxtool: Cannot open memo.db: not a regular file\n"},
      {"memo.mb", {"blob", "TABLE", "1", "MEMO"}, "pdxtool: Cannot open memo.mb: not a regular file\n"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    const std::string db = testing_support::CopyTable(src, dir.path());
    ASSERT_EQ(unlink(dir.File(c.fifo).c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File(c.fifo).c_str(), 0644), 0);
    Args args = c.args;
    for (std::string& a : args)
      if (a == "TABLE") a = db;
    ToolRun r = RunPdxtool(args, 60);
    EXPECT_EQ(r.exit_code, 1) << c.fifo << " " << args[0];
    EXPECT_EQ(r.err, c.error) << c.fifo << " " << args[0];
  }
}

}  // namespace
