// The pdxtool command table: every command is one function in its own file,
// registered by name in main.cc.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pdxtool {

enum ExitCode { kExitOk = 0, kExitError = 1, kExitUsage = 2 };

// What a command receives: its operands and options in command-line order,
// with the options every command shares already taken out.
struct Invocation {
  std::vector<std::string> args;
  uint16_t code_page = 0;  // --codepage N; 0 = the table's own
  std::string password_file;  // --password-file FILE ("-" = standard input); empty = none
};

using CommandFunction = int (*)(const Invocation&);

struct Command {
  const char* name;
  const char* usage;  // the operands, e.g. "TABLE RECNO FIELD"
  const char* summary;
  CommandFunction run;
};

// Thrown by a command for a malformed command line: main prints the message
// and the command's usage and exits with kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown for any other failure: main prints "pdxtool: <message>" and exits
// with kExitError.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

int RunInfo(const Invocation& inv);
int RunDump(const Invocation& inv);
int RunExport(const Invocation& inv);
int RunBlob(const Invocation& inv);
int RunSetBlob(const Invocation& inv);
int RunExportBlobs(const Invocation& inv);
int RunDelete(const Invocation& inv);
int RunAppend(const Invocation& inv);
int RunCreate(const Invocation& inv);
int RunCheck(const Invocation& inv);
int RunRepair(const Invocation& inv);
int RunMakeBmp(const Invocation& inv);
int RunProtect(const Invocation& inv);
int RunUnprotect(const Invocation& inv);

}  // namespace pdxtool
