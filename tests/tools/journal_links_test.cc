// Journals and symbolic links: a plain read (info, dump) of a table never
// rolls back through a link, whether the journal names a table file that is
// one or is one itself. Real files in a temporary folder, with a victim
// beside the table's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/support/journal_bytes.h"
#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::JournalBytes;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

struct LinkCase {
  const char* name;
  // Plants the link and the journal in the table's folder `t` of `dir`.
  std::function<void(const std::string& dir, const std::string& t)> plant;
};

std::string LinkTarget(const std::string& path) {
  char buf[4096];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

const LinkCase kLinkCases[] = {
    // An index file of the table that is a link to the victim, cut to 2 bytes.
    {"NamedIndexIsLink",
     [](const std::string& dir, const std::string& t) {
       ASSERT_EQ(symlink((dir + "/victim.txt").c_str(), (t + "/memo.X05").c_str()), 0);
       WriteFileBytes(t + "/memo.db-journal", JournalBytes({{"memo.X05", 2, {}}}));
     }},
    // The table's own .MB is a link to the victim.
    {"NamedMbIsLink",
     [](const std::string& dir, const std::string& t) {
       ASSERT_EQ(rename((t + "/memo.mb").c_str(), (dir + "/victim.txt").c_str()), 0);
       ASSERT_EQ(symlink((dir + "/victim.txt").c_str(), (t + "/memo.mb").c_str()), 0);
       WriteFileBytes(t + "/memo.db-journal", JournalBytes({{"memo.mb", 4, {{0, "EVIL"}}}}));
     }},
    // The journal is a link to one outside the folder.
    {"JournalIsLink",
     [](const std::string& dir, const std::string& t) {
       const std::string mb = ReadFileBytes(t + "/memo.mb");
       WriteFileBytes(dir + "/victim.txt", JournalBytes({{"memo.mb", mb.size(), {{0, "EVIL"}}}}));
       ASSERT_EQ(symlink((dir + "/victim.txt").c_str(), (t + "/memo.db-journal").c_str()), 0);
     }},
};

TEST(JournalLinks, ReadingTheTableNeverRollsBackThroughALink) {
  const std::string sample = testing_support::SamplePath("paradoxdriver/fields/memo.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  for (const LinkCase& c : kLinkCases) {
    for (const char* command : {"info", "dump"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + command);
      testing_support::TempDir dir;
      const std::string t = dir.File("t");
      ASSERT_EQ(mkdir(t.c_str(), 0755), 0);
      const std::string path = testing_support::CopyTable(sample, t);
      WriteFileBytes(dir.File("victim.txt"), "precious");
      c.plant(dir.path(), t);
      const std::string victim = ReadFileBytes(dir.File("victim.txt"));
      const auto files = testing_support::ReadFolder(t);
      const std::string journal_link = LinkTarget(path + "-journal");

      ToolRun run = RunPdxtool({command, path});
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(dir.File("victim.txt")), victim);
      EXPECT_EQ(testing_support::ReadFolder(t), files);
      EXPECT_EQ(LinkTarget(path + "-journal"), journal_link);
      ToolRun check = RunPdxtool({"check", path});
      EXPECT_NE((check.out + check.err).find("memo.db-journal is not a valid journal"), std::string::npos)
          << check.out << check.err;
    }
  }
}

}  // namespace
