#include "tools/pdxtool/password.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace pdxtool {

namespace {

std::string WithoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string FirstLineOfFile(const std::string& path) {
  std::string line;
  if (path == "-") {
    if (!std::getline(std::cin, line) && !std::cin.eof())
      throw ToolError("reading the password from standard input failed");
    return WithoutLineEnd(line);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError("cannot read the password file " + path + ": " + std::strerror(errno));
  std::getline(in, line);
  if (in.bad()) throw ToolError("cannot read the password file " + path);
  return WithoutLineEnd(line);
}

// The terminal settings to put back when a signal ends the program while
// echo is off.
termios g_saved_terminal;
volatile sig_atomic_t g_echo_off = 0;

extern "C" void RestoreTerminalAndDie(int sig) {
  if (g_echo_off != 0) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_terminal);
  // The signal's own end, so the exit status still says what happened.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Terminal echo off while the password is typed, back on however we leave:
// normally, by an exception, or by Ctrl-C or another signal that ends the
// program (its handler puts the settings back, then the signal runs its
// course). Signals the program ignores stay ignored.
class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    g_saved_terminal = saved_;
    g_echo_off = 1;
    struct sigaction on_signal {};
    on_signal.sa_handler = RestoreTerminalAndDie;
    sigemptyset(&on_signal.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) {
      handled_[i] = sigaction(kSignals[i], nullptr, &previous_[i]) == 0 && previous_[i].sa_handler != SIG_IGN &&
                    sigaction(kSignals[i], &on_signal, nullptr) == 0;
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    for (size_t i = 0; i < kSignals.size(); ++i)
      if (handled_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    g_echo_off = 0;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  termios saved_{};
  bool active_ = false;
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> handled_{};
};

std::string Ask(const std::string& prompt) {
  std::string line;
  {
    // Echo goes off before the prompt shows, so nothing typed after it echoes.
    EchoOff quiet;
    std::fprintf(stderr, "%s", prompt.c_str());
    std::fflush(stderr);
    if (!std::getline(std::cin, line)) throw ToolError("no password was typed");
  }
  return WithoutLineEnd(line);
}

}  // namespace

std::string PasswordOrThrow(const Invocation& inv, const std::string& prompt,
                            const std::string& refusal) {
  if (!inv.password_file.empty()) return FirstLineOfFile(inv.password_file);
  if (isatty(STDIN_FILENO) == 1) return Ask(prompt);
  throw ToolError(refusal);
}

std::string NewPasswordOrThrow(const Invocation& inv, const std::string& prompt,
                               const std::string& refusal) {
  std::string password;
  if (!inv.password_file.empty()) {
    password = FirstLineOfFile(inv.password_file);
  } else if (isatty(STDIN_FILENO) == 1) {
    password = Ask(prompt);
    if (!password.empty() && Ask("Type it again: ") != password)
      throw ToolError("the two passwords differ; nothing was changed");
  } else {
    throw ToolError(refusal);
  }
  if (password.empty()) throw ToolError("the password is empty; nothing was changed");
  return password;
}

}  // namespace pdxtool
