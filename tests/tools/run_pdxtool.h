// Runs the pdxtool binary and captures what it printed and its exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/samples.h"

struct ToolRun {
  int exit_code = -1;
  std::string out;  // bytes as written
  std::string err;
  // The child's peak resident set in KiB, which counts what the test held
  // when it forked: runs that measure it start with little held.
  long peak_kib = 0;
};

// `give_up_after` > 0: the run is killed after that many seconds (for runs
// that must not block; a killed run has exit_code -1). Standard input holds
// `input` (never a terminal).
inline ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                          unsigned give_up_after = 0, const std::string& input = "") {
  testing_support::TempDir dir;
  const std::string out_path = dir.File("stdout"), err_path = dir.File("stderr");
  const std::string in_path = dir.File("stdin");
  testing_support::WriteFileBytes(in_path, input);
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  ToolRun run;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
      _exit(127);
    if (give_up_after > 0) alarm(give_up_after);  // survives the exec
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peak_kib = usage.ru_maxrss;
  run.out = testing_support::ReadFileBytes(out_path);
  run.err = testing_support::ReadFileBytes(err_path);
  return run;
}

inline ToolRun RunPdxtool(const std::vector<std::string>& args, unsigned give_up_after = 0,
                          const std::string& input = "") {
  return RunProgram(PDXTOOL_PATH, args, give_up_after, input);
}

// Output lines without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return lines;
}

// Starts pdxtool on a new terminal of its own; `*master` is the other end,
// `*terminal` stays open here to read the terminal's settings.
inline pid_t StartOnTerminal(const std::vector<std::string>& args, int* master, int* terminal) {
  std::vector<std::string> argv_strings = {PDXTOOL_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  if (openpty(master, terminal, nullptr, nullptr, nullptr) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(*master);
    if (login_tty(*terminal) != 0) _exit(126);
    alarm(20);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs pdxtool on a terminal, answers every prompt with `answer`, and
// returns all the terminal showed.
inline std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& answer,
                          int* exit_code) {
  int master = -1, terminal = -1;
  const pid_t pid = StartOnTerminal(args, &master, &terminal);
  close(terminal);  // the terminal ends when pdxtool does
  std::string shown;
  if (pid < 0) return shown;
  size_t answered = 0;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buf[512];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<size_t>(n));
    // Each prompt ends with ": "; answer each once.
    size_t prompts = 0;
    for (size_t at = shown.find(": "); at != std::string::npos; at = shown.find(": ", at + 1)) ++prompts;
    for (; answered < prompts; ++answered) {
      const std::string line = answer + "\n";
      if (write(master, line.data(), line.size()) < 0) break;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(master);
  return shown;
}
