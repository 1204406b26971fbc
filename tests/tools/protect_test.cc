// pdxtool and protected tables: passwords from a file, standard input or the
// terminal (never the command line), info without one, protect/unprotect.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <utmp.h>

#include <filesystem>
#include <map>

#include "tests/support/samples.h"
#include "tests/tools/run_pdxtool.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Runs pdxtool on copies of a protected and of a plain table, with passwords from files, standard
// input or a pseudo-terminal, and checks exit status, messages and what became of the files. This
// helper maps each file name in a folder to its bytes, so comparing two maps shows a changed,
// added or removed file. Tests take one map before a command and one after: they must be equal
// after a refusal or a read, and again once protect has been undone by unprotect. It expects a
// flat folder of plain files.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out[e.path().filename().string()] = ReadFileBytes(e.path().string());
  return out;
}

class ProtectedTool : public testing::Test {
 protected:
  // The wrong password starts with the right one, 123, so a comparison that stopped at the shorter
  // length would let it through. A skip here also skips the test's body, so no test runs with an
  // empty table_.
  void SetUp() override {
    const std::string sample = testing_support::SamplePath("paradoxdriver/encrypt/encryptedmemo.db");
    if (sample.empty()) GTEST_SKIP() << "sample not found";
    table_ = testing_support::CopyTable(sample, tables_.path());
    testing_support::WriteFileBytes(pass_.File("right"), "123\n");
    testing_support::WriteFileBytes(pass_.File("wrong"), "1234\r\nsecond line\n");
  }
  // Password files have a folder of their own, so that writing one does not alter the map of the
  // table's folder.
  TempDir tables_, pass_;
  std::string table_;
};

TEST_F(ProtectedTool, PasswordComesFromAFileOrStandardInput) {
  const auto files = Files(tables_.path());
  // `input` is what pdxtool gets on standard input, which it reads as the password when the file
  // is named "-". An empty `err` means the message is not compared, as for the missing password
  // file, where only the status counts.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"dump", table_}, "", 1, "pdxtool: Table encryptedmemo is protected by a password\n"},
      {{"dump", table_, "--password-file", pass_.File("wrong")}, "", 1,
       "pdxtool: Wrong password for table encryptedmemo\n"},
      {{"--password-file=-", "check", table_}, "12\n", 1,
       "pdxtool: Wrong password for table encryptedmemo\n"},
      {{"dump", table_, "--password-file", pass_.File("missing")}, "", 1, ""},
      {{"blob", table_, "1", "TEXT", "--password-file", pass_.File("right")}, "", 0, ""},
      {{"--password-file", "-", "check", table_}, "123\n", 0, ""},
      {{"check", table_, "--password-file=" + pass_.File("right")}, "", 0, ""},
  };
  for (const Case& c : cases) {
    ToolRun run = RunPdxtool(c.args, 0, c.input);
    SCOPED_TRACE(c.args[0] + " " + c.input);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    }
    // The blob case names its command first, so args[0] finds it; cases that start with the option
    // have that in args[0] instead. The expected opening is 27 characters long, with its leading
    // space.
    if (c.exit_code == 0 && c.args[0] == "blob") {
      EXPECT_EQ(run.out.substr(0, 27), " The PARADOX File Structure");
    }
  }
  // Reading must not write, with the right password or a wrong one.
  EXPECT_EQ(Files(tables_.path()), files);
}

TEST_F(ProtectedTool, RefusesAPasswordOnTheCommandLine) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--password", "s3cret", "dump", table_},
        std::vector<std::string>{"dump", table_, "--password=s3cret"}}) {
    ToolRun run = RunPdxtool(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--password-file"), std::string::npos) << run.err;
    // The refusal must not repeat the password, since error output often ends up in logs.
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
  }
}

TEST_F(ProtectedTool, InfoNeedsNoPassword) {
  ToolRun run = RunPdxtool({"info", table_});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("encrypted: yes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("records: 2\n"), std::string::npos) << run.out;
  // The field list is readable too: info shows the structure of a protected table, not its values.
  EXPECT_NE(run.out.find("1\tTEXT\tMemo\tM\t250"), std::string::npos) << run.out;
}

// Reads what the terminal shows until `want` has shown (true) or it closes.
bool ReadUntil(int master, const std::string& want, std::string* shown) {
  // The whole text is searched again after each read, because the prompt may arrive in several
  // pieces.
  while (shown->find(want) == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    // The limit of 20 seconds applies to each wait, not to the whole call, so output that keeps
    // coming starts it afresh.
    if (poll(&p, 1, 20000) <= 0) return false;
    char buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    // An end of file or an error both mean that the other side has closed.
    if (n <= 0) return false;
    shown->append(buf, static_cast<size_t>(n));
  }
  return true;
}

TEST_F(ProtectedTool, AsksOnTheTerminalWithoutEcho) {
  int exit_code = -1;
  const std::string shown = RunOnTerminal({"blob", table_, "1", "TEXT"}, "123", &exit_code);
  EXPECT_EQ(exit_code, 0) << shown.substr(0, 300);
  const std::string prompt = "Password for table encryptedmemo: ";
  ASSERT_EQ(shown.rfind(prompt, 0), 0u) << shown.substr(0, 300);
  // Only the line end of the typed answer shows, then the value.
  EXPECT_EQ(shown.substr(prompt.size(), 29), "\r\n The PARADOX File Structure");
}

// Ctrl-C (or a signal) at the password prompt ends pdxtool by that signal,
// and the terminal echoes again.
TEST_F(ProtectedTool, InterruptedPromptTurnsEchoBackOn) {
  struct Case {
    bool ctrl_c;  // typed on the terminal, else sent with kill
    int signal;
  } cases[] = {{true, SIGINT}, {false, SIGTERM}, {false, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    int master = -1, terminal = -1;
    // The test holds `terminal` open itself, so the settings can still be read once pdxtool has
    // ended.
    const pid_t pid = StartOnTerminal({"blob", table_, "1", "TEXT"}, &master, &terminal);
    ASSERT_GT(pid, 0);
    std::string shown;
    // Seeing the prompt first makes sure that the signal arrives while the password is being
    // waited for, and not during start-up.
    EXPECT_TRUE(ReadUntil(master, "Password for table encryptedmemo: ", &shown)) << shown;
    termios settings{};
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    EXPECT_EQ(settings.c_lflag & ECHO, 0u);
    if (c.ctrl_c) {
      // Byte 3 is what Ctrl-C types. The terminal turns it into SIGINT for the foreground process,
      // so this also needs signal keys to keep working while echo is off.
      EXPECT_EQ(write(master, "\x03", 1), 1);
    } else {
      kill(pid, c.signal);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Ending with an ordinary exit status is not enough: a calling shell must be able to see that
    // the signal ended the program.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    ASSERT_EQ(tcgetattr(terminal, &settings), 0);
    EXPECT_NE(settings.c_lflag & ECHO, 0u);
    close(master);
    close(terminal);
  }
}

TEST_F(ProtectedTool, ProtectThenUnprotectRestoresTheTable) {
  TempDir dir;
  const std::string sample = testing_support::SamplePath("rparadox/extdata/biolife.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  const std::string path = testing_support::CopyTable(sample, dir.path());
  const auto original = Files(dir.path());
  const ToolRun plain_dump = RunPdxtool({"dump", path, "--blobs"});
  ASSERT_EQ(plain_dump.exit_code, 0);

  // Both accented letters exist in code page 437, the table's own, so this password needs no
  // --codepage.
  testing_support::WriteFileBytes(pass_.File("new"), "Ünïcode pass\n");
  // Without a password file, and with nothing on standard input, no password can be had: protect
  // must fail before it touches a file.
  ToolRun run = RunPdxtool({"protect", path}, 0, "");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(Files(dir.path()), original);
  run = RunPdxtool({"protect", path, "--password-file", pass_.File("new")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(Files(dir.path()), original);
  EXPECT_NE(RunPdxtool({"info", path}).out.find("encrypted: yes"), std::string::npos);
  // Even the right password does not protect a table twice.
  run = RunPdxtool({"protect", path, "--password-file", pass_.File("new")});
  EXPECT_EQ(run.err, "pdxtool: Table biolife is already protected by a password\n");

  run = RunPdxtool({"dump", path, "--blobs", "--password-file", pass_.File("new")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, plain_dump.out);
  EXPECT_EQ(RunPdxtool({"check", path, "--password-file", pass_.File("new")}).exit_code, 0);
  // The file named "right" holds 123, which belongs to the fixture's table and is wrong for this
  // one.
  EXPECT_EQ(RunPdxtool({"unprotect", path, "--password-file", pass_.File("right")}).err,
            "pdxtool: Wrong password for table biolife\n");

  run = RunPdxtool({"--password-file", "-", "unprotect", path}, 0, "Ünïcode pass\n");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Byte for byte the files from before protect, so the round trip leaves no trace in the header
  // or the .MB.
  EXPECT_EQ(Files(dir.path()), original);
  EXPECT_EQ(RunPdxtool({"unprotect", path}).err, "pdxtool: Table biolife is not protected by a password\n");
}

// With its .MB away, a table whose values live there is not protected: the
// file would come back plain under a protected header.
TEST_F(ProtectedTool, ProtectRefusesATableWhoseMbIsMissing) {
  TempDir dir;
  const std::string sample = testing_support::SamplePath("rparadox/extdata/biolife.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  const std::string path = testing_support::CopyTable(sample, dir.path());
  std::filesystem::rename(dir.File("biolife.mb"), pass_.File("biolife.mb"));
  // Taken after the .MB has moved away, so the refusal is measured against the folder as protect
  // found it.
  const auto files = Files(dir.path());
  testing_support::WriteFileBytes(pass_.File("new"), "pw\n");
  ToolRun run = RunPdxtool({"protect", path, "--password-file", pass_.File("new")});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("biolife.mb is missing"), std::string::npos) << run.err;
  EXPECT_EQ(Files(dir.path()), files);
}

// The password's bytes are taken in the --codepage page when one is given,
// for protect and unprotect as for reading.
TEST_F(ProtectedTool, CodepageChoosesThePasswordsBytes) {
  TempDir dir;
  const std::string sample = testing_support::SamplePath("rparadox/extdata/biolife.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  const std::string path = testing_support::CopyTable(sample, dir.path());  // code page 437
  const auto original = Files(dir.path());
  const std::string pass = pass_.File("cyrillic");
  testing_support::WriteFileBytes(pass, "пароль\n");
  // The steps run in order on one table, each starting from what the last one left: two refusals
  // while it is plain, then protect under 866, two reads, a refused unprotect and the one that
  // succeeds.
  struct Step {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } steps[] = {
      {{"protect", path, "--password-file", pass}, 1,
       "pdxtool: The password cannot be written in code page 437\n"},
      {{"--codepage", "9999", "protect", path, "--password-file", pass}, 1,
       "pdxtool: code page 9999 is not known\n"},
      {{"--codepage", "866", "protect", path, "--password-file", pass}, 0, ""},
      {{"dump", path, "--password-file", pass}, 1, "pdxtool: Wrong password for table biolife\n"},
      {{"--codepage=866", "dump", path, "--password-file", pass}, 0, ""},
      {{"--codepage", "1251", "unprotect", path, "--password-file", pass}, 1,
       "pdxtool: Wrong password for table biolife\n"},
      {{"unprotect", path, "--password-file", pass, "--codepage", "866"}, 0, ""},
  };
  // Code page 437 has no Cyrillic, so the first step cannot write the password at all. 866 and
  // 1251 both have it but with other bytes: the first letter is AF in one and EF in the other, so
  // the same text is a wrong password under 1251.
  for (const Step& step : steps) {
    const auto before = Files(dir.path());
    const ToolRun run = RunPdxtool(step.args);
    SCOPED_TRACE(step.args[0] + " " + step.args[1] + " " + step.args[2]);
    EXPECT_EQ(run.exit_code, step.exit_code) << run.err;
    // Compared for every step, so the successful ones must print nothing to standard error.
    EXPECT_EQ(run.err, step.err);
    if (step.exit_code != 0) {
      EXPECT_EQ(Files(dir.path()), before);
    }
  }
  EXPECT_EQ(Files(dir.path()), original);
}

TEST_F(ProtectedTool, ProtectAsksTwiceOnTheTerminal) {
  int exit_code = -1;
  const std::string shown = RunOnTerminal({"protect", table_ + "x"}, "pw", &exit_code);
  EXPECT_EQ(exit_code, 1);  // no such table: nothing is asked
  TempDir dir;
  const std::string sample = testing_support::SamplePath("rparadox/extdata/biolife.db");
  if (sample.empty()) GTEST_SKIP() << "sample not found";
  const std::string path = testing_support::CopyTable(sample, dir.path());
  // The same answer serves both prompts, so the two entries agree and protect goes through.
  const std::string asked = RunOnTerminal({"protect", path}, "pw", &exit_code);
  EXPECT_EQ(exit_code, 0) << asked;
  EXPECT_NE(asked.find("New password for table biolife: "), std::string::npos) << asked;
  EXPECT_NE(asked.find("Type it again: "), std::string::npos) << asked;
  testing_support::WriteFileBytes(pass_.File("pw"), "pw\n");
  // Shows that the password now on the table is the one typed, without its line end.
  EXPECT_EQ(RunPdxtool({"check", path, "--password-file", pass_.File("pw")}).exit_code, 0);
}

}  // namespace
