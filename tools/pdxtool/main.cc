// pdxtool: a command-line companion to the Paradox engine, for scripts and tests.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/pdxtool/command.h"
#include "tools/pdxtool/operands.h"

namespace pdxtool {
namespace {

// New commands go here, and nowhere else.
const Command kCommands[] = {
    {"info", "TABLE", "version, code page, counts and the field list", RunInfo},
    {"dump", "TABLE [--blobs]", "every record as one JSON object per line", RunDump},
    {"export", "TABLE OUT [--table NAME] [--replace] [--picture] [--no-blobs]",
     "the table into the SQLite database OUT (created if missing; an existing table of that name "
     "only with --replace), or into CSV when OUT ends in .csv (--no-blobs leaves out the columns of BLOB "
     "fields, memos included, and of Bytes fields); --picture: graphics as plain BMP",
     RunExport},
    {"blob", "TABLE RECNO FIELD [--picture]",
     "the raw bytes of one BLOB value (RECNO from 1); --picture: a graphic value's BMP, without "
     "its graphic header", RunBlob},
    {"set-blob", "TABLE RECNO FIELD FILE [--picture | --raw]",
     "the bytes of FILE become one BLOB value (for a graphic field, a graphic value: the graphic "
     "header and a BMP); --picture: FILE is a picture (BMP, PNG, JPEG...), stored as a BMP with the "
     "graphic header; --raw: the bytes as they are, whatever the field", RunSetBlob},
    {"export-blobs", "TABLE FIELD DIR",
     "every non-empty value of FIELD to a file in DIR, named by record number and key values "
     "(.bmp pictures, .txt text as UTF-8, .bin raw bytes)", RunExportBlobs},
    {"delete", "TABLE RECNO", "removes one record", RunDelete},
    {"append", "TABLE FIELD=VALUE... [--raw]",
     "adds one record (VALUE @PATH: a file's bytes; a graphic field takes a graphic value, the "
     "graphic header and a BMP); --raw: BLOB values as they are, whatever the field", RunAppend},
    {"create", "TABLE FIELDS [--key N] [--level 4|5|7] [--block-size N] [--replace]",
     "creates an empty table; FIELDS is NAME:TYPE;... e.g. \"Id:+;Name:A40;Notes:M60\"; an existing "
     "table only with --replace", RunCreate},
    {"check", "TABLE", "verifies the table's files; prints each problem, exit 1 if any", RunCheck},
    {"repair", "TABLE [--like OTHER.DB] [--dry-run] [--json]",
     "salvages a damaged table: records from the chain and from cut-off blocks, doubtful ones and "
     "those under a key another record has into NAME-recovered.DB, the primary index rebuilt; the "
     "damaged files are kept in NAME.damaged-YYYYMMDD-HHMMSS/; --like: the fields of a table of the "
     "same structure when the table's own cannot be read; --dry-run: report only; --json: the "
     "report as one JSON object; exit 1 when anything could not be salvaged", RunRepair},
    {"make-bmp", "FILE [--graphic]", "writes a small BMP picture (--graphic: as a graphic value)",
     RunMakeBmp},
    {"protect", "TABLE", "sets a master password on a table that has none", RunProtect},
    {"unprotect", "TABLE", "removes the master password of a protected table", RunUnprotect},
};

const Command* FindCommand(std::string_view name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void PrintUsage(FILE* out) {
  std::fprintf(out,
               "usage: pdxtool [--codepage N] [--password-file FILE] COMMAND ARGS...\n"
               "       pdxtool --help | --version\n\ncommands:\n");
  for (const Command& c : kCommands)
    std::fprintf(out, "  pdxtool %s %s\n      %s\n", c.name, c.usage, c.summary);
  std::fprintf(out,
               "\noptions:\n"
               "  --codepage N   read text with code page N instead of the table's own\n"
               "  --password-file FILE\n"
               "                 the password of a protected table (protect: the new one) is\n"
               "                 the first line of FILE (- = standard input); without it, pdxtool\n"
               "                 asks on the terminal\n"
               "  --help         print this text and exit\n"
               "  --version      print pdxtool's version and exit\n");
}

int Usage(const std::string& message, const Command* command) {
  std::fprintf(stderr, "pdxtool: %s\n", message.c_str());
  if (command != nullptr)
    std::fprintf(stderr, "usage: pdxtool %s %s\n", command->name, command->usage);
  else
    PrintUsage(stderr);
  return kExitUsage;
}

// Parses a code page number: decimal digits only, 1 to 65535.
bool ParseCodePage(const std::string& text, uint16_t* out) {
  const auto n = ParseUnsigned(text);
  if (!n || *n == 0 || *n > 65535) return false;
  *out = static_cast<uint16_t>(*n);
  return true;
}

int Main(int argc, char** argv) {
  Invocation inv;
  std::string command_name;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    if (arg == "--codepage") {
      if (i + 1 >= argc) return Usage("--codepage needs a number", nullptr);
      value = argv[++i];
    } else if (arg.rfind("--codepage=", 0) == 0) {
      value = arg.substr(std::strlen("--codepage="));
    } else if (arg == "--password-file") {
      if (i + 1 >= argc) return Usage("--password-file needs a file name (- = standard input)", nullptr);
      inv.password_file = argv[++i];
      if (inv.password_file.empty()) return Usage("--password-file needs a file name", nullptr);
      continue;
    } else if (arg.rfind("--password-file=", 0) == 0) {
      inv.password_file = arg.substr(std::strlen("--password-file="));
      if (inv.password_file.empty()) return Usage("--password-file needs a file name", nullptr);
      continue;
    } else if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
      // Any user of the machine can read a command line.
      return Usage("a password is not taken on the command line, where others can read it; use "
                   "--password-file FILE or type it when asked", nullptr);
    } else if (command_name.empty() && (arg == "--help" || arg == "-h" || arg == "help")) {
      PrintUsage(stdout);
      return kExitOk;
    } else if (command_name.empty() && arg == "--version") {
      std::printf("pdxtool %s\n", LORVANE_VERSION);
      return std::fflush(stdout) == 0 ? kExitOk : kExitError;
    } else if (command_name.empty()) {
      if (!arg.empty() && arg[0] == '-') return Usage("unknown option " + arg, nullptr);
      command_name = arg;
      continue;
    } else {
      inv.args.push_back(arg);
      continue;
    }
    if (!ParseCodePage(value, &inv.code_page))
      return Usage("--codepage needs a number from 1 to 65535, not '" + value + "'", nullptr);
  }
  if (command_name.empty()) return Usage("no command given", nullptr);
  const Command* command = FindCommand(command_name);
  if (command == nullptr) return Usage("unknown command '" + command_name + "'", nullptr);

  try {
    int rc = command->run(inv);
    if (std::fflush(stdout) != 0) throw ToolError(std::string("writing output: ") + std::strerror(errno));
    return rc;
  } catch (const UsageError& e) {
    return Usage(e.what(), command);
  } catch (const ToolError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "pdxtool: %s\n", e.what());
    return kExitError;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "pdxtool: %s\n", e.what());
    return kExitError;
  }
}

}  // namespace
}  // namespace pdxtool

int main(int argc, char** argv) { return pdxtool::Main(argc, argv); }
