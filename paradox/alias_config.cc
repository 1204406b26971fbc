/*
 * Reads alias definitions from a text file into an ordered list and answers lookups by name.
 * LoadDefault picks the path through DefaultPath and passes it to Load, which reads the whole file
 * and hands the text to Parse. Parse fills a local list and stores it only when every line was
 * accepted, so a failed load leaves the previous aliases in place. Lookups go through Find, which
 * compares names without regard to ASCII case.
 */
#include "paradox/alias_config.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace paradox {
namespace {

constexpr char kEnvVariable[] = "LORVANE_ALIASES";
constexpr char kFileName[] = "lorvane/aliases.cfg";
constexpr char kSystemFile[] = "/etc/lorvane/aliases.cfg";

std::string_view Trim(std::string_view s) {
  // The carriage return is among the blanks, so files with CRLF line ends parse like those with
  // LF. A line of blanks alone becomes empty.
  const char* blanks = " \t\r\f\v";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// Folds only a to z, byte by byte and independent of the locale. Other UTF-8 bytes must match
// exactly, so accented letters differ by case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// An unset variable and one set to nothing both give an empty string, so callers treat them alike.
std::string NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

Status AliasConfig::Parse(std::string_view text, const std::string& source, AliasConfig* config) {
  std::vector<Alias> aliases;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 BOM
  int line_no = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = Trim(text.substr(pos, end - pos));
    // Steps over the newline. On a last line without one, this goes past the size and ends the
    // loop.
    pos = end + 1;
    ++line_no;
    auto fail = [&](const std::string& what) {
      return Status::InvalidArgument(source + " line " + std::to_string(line_no) + ": " + what);
    };

    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A lone "[" fails here too, since its last character is the bracket itself; the substr
      // below therefore has at least two characters to work with.
      if (line.back() != ']') return fail("an alias section is written [NAME]");
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name.empty()) return fail("the alias name is empty");
      for (const Alias& a : aliases)
        if (SameName(a.name, name)) return fail("alias '" + std::string(name) + "' is defined twice");
      aliases.push_back(Alias{std::string(name), {}});
      continue;
    }
    // Splits at the first '=', so a value may contain more of them: "PATH = /srv/a=b" is stored as
    // "PATH=/srv/a=b". An empty value is accepted, and repeated parameter names are all kept in
    // order.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected name=value or [ALIAS]");
    std::string_view name = Trim(line.substr(0, eq));
    if (name.empty()) return fail("the parameter name before '=' is empty");
    if (aliases.empty()) return fail("parameter '" + std::string(name) + "' comes before any [ALIAS]");
    aliases.back().params.push_back(std::string(name) + "=" + std::string(Trim(line.substr(eq + 1))));
  }
  config->aliases_ = std::move(aliases);
  return Status::OK();
}

Status AliasConfig::Load(const std::string& path, AliasConfig* config) {
  std::error_code ec;
  // Tested first because opening a folder for reading can succeed on Linux and fail only at the
  // first read.
  if (std::filesystem::is_directory(path, ec))
    return Status::IOError("alias configuration " + path + " is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, because the existence check below may overwrite errno.
    int err = errno;
    if (!FileExists(path)) return Status::NotFound("alias configuration " + path + " does not exist");
    return Status::IOError("cannot read alias configuration " + path + ": " + std::strerror(err));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Status::IOError("cannot read alias configuration " + path);
  return Parse(text.str(), path, config);
}

std::string AliasConfig::DefaultPath() {
  std::string named = NonEmptyEnv(kEnvVariable);
  if (!named.empty()) return named;
  std::string config_home = NonEmptyEnv("XDG_CONFIG_HOME");
  if (config_home.empty()) {
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty()) config_home = home + "/.config";
  }
  if (!config_home.empty()) {
    std::string user_file = config_home + "/" + kFileName;
    if (FileExists(user_file)) return user_file;
  }
  return kSystemFile;
}

Status AliasConfig::LoadDefault(AliasConfig* config) {
  std::string path = DefaultPath();
  // With the variable set this branch is skipped, so Load reports a missing file as an error.
  // Otherwise the aliases are cleared, so none from an earlier load remain.
  if (NonEmptyEnv(kEnvVariable).empty() && !FileExists(path)) {
    config->aliases_.clear();
    return Status::OK();
  }
  return Load(path, config);
}

const AliasConfig::Alias* AliasConfig::Find(std::string_view name) const {
  for (const Alias& a : aliases_)
    if (SameName(a.name, name)) return &a;
  return nullptr;
}

bool AliasConfig::IsAlias(std::string_view name) const { return Find(name) != nullptr; }

Status AliasConfig::Params(std::string_view name, std::vector<std::string>* lines) const {
  const Alias* a = Find(name);
  if (a == nullptr) return Status::NotFound("unknown alias '" + std::string(name) + "'");
  *lines = a->params;
  return Status::OK();
}

std::vector<std::string> AliasConfig::Names() const {
  std::vector<std::string> names;
  for (const Alias& a : aliases_) names.push_back(a.name);
  return names;
}

}  // namespace paradox
