// The engine's alias configuration: named aliases, each an ordered list of
// name=value parameters (PATH first for a directory alias).
//
// File format (UTF-8 text):
//   ; comment            (also "# comment"; whole lines only, since
//                         paths may hold ';' and '#')
//   [BALDUK]             one section per alias
//   PATH=/srv/data       name=value, blanks around both trimmed
// Alias names are compared case-insensitively (ASCII letters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paradox/status.h"

namespace paradox {

class AliasConfig {
 public:
  // Parses the text of a configuration file. A malformed line fails with
  // InvalidArgument naming `source` and the line number.
  static Status Parse(std::string_view text, const std::string& source, AliasConfig* config);

  // Reads and parses one file. A missing or unreadable file is NotFound or
  // IOError.
  static Status Load(const std::string& path, AliasConfig* config);

  // The file the engine reads: $LORVANE_ALIASES when set; otherwise
  // $XDG_CONFIG_HOME/lorvane/aliases.cfg (default ~/.config/lorvane/aliases.cfg)
  // when it exists, else /etc/lorvane/aliases.cfg.
  static std::string DefaultPath();

  // Loads DefaultPath(). A configuration that is nowhere (no variable and
  // neither file present) is empty; a file named by LORVANE_ALIASES must exist.
  static Status LoadDefault(AliasConfig* config);

  bool IsAlias(std::string_view name) const;
  // The alias's "name=value" lines in file order; NotFound for an unknown alias.
  Status Params(std::string_view name, std::vector<std::string>* lines) const;
  // Alias names as written in the file, in file order.
  std::vector<std::string> Names() const;

 private:
  struct Alias {
    std::string name;
    std::vector<std::string> params;
  };
  const Alias* Find(std::string_view name) const;

  std::vector<Alias> aliases_;
};

}  // namespace paradox
