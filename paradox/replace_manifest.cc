#include "paradox/replace_manifest.h"

#include <cstring>

#include "paradox/journal_format.h"
#include "paradox/status_util.h"

namespace paradox {

namespace {

constexpr char kMark[] = "LVR1";
constexpr size_t kMarkSize = 4;
constexpr std::string_view kRename = "rename ";
constexpr std::string_view kRemove = "remove ";
constexpr std::string_view kEnd = "end";

}  // namespace

std::string ReplacementPath(const std::string& db_path) { return db_path + "-replace"; }

std::string TemporaryPath(const std::string& path) { return path + "-new"; }

std::string EncodeReplacement(const std::vector<std::string>& renamed,
                              const std::vector<std::string>& removed, bool marked) {
  std::string m = marked ? std::string(kMark, kMarkSize) : std::string(kMarkSize, '\0');
  m += '\n';
  for (const std::string& name : renamed) m += std::string(kRename) + name + '\n';
  for (const std::string& name : removed) m += std::string(kRemove) + name + '\n';
  m += std::string(kEnd) + '\n';
  return m;
}

ReplacementManifest ParseReplacement(const std::string& db_path, std::string_view bytes) {
  ReplacementManifest m;
  auto invalid = [&m](std::string why) {
    m.state = ReplacementManifest::State::kInvalid;
    m.problem = std::move(why);
    m.renamed.clear();
    m.removed.clear();
    return m;
  };
  bool marked = false;
  if (bytes.size() >= kMarkSize && std::memcmp(bytes.data(), kMark, kMarkSize) == 0) {
    marked = true;
  } else if (bytes.size() >= kMarkSize && bytes.substr(0, kMarkSize) != std::string(kMarkSize, '\0')) {
    return invalid("it does not start with the replacement mark");
  }
  const std::string journal = BaseName(JournalPath(db_path));
  size_t at = std::min(bytes.size(), kMarkSize);
  bool ended = false;
  if (at < bytes.size() && bytes[at] == '\n') {
    ++at;
    while (at < bytes.size()) {
      const size_t nl = bytes.find('\n', at);
      if (nl == std::string_view::npos) break;  // a line cut short
      const std::string_view line = bytes.substr(at, nl - at);
      at = nl + 1;
      if (line == kEnd) {
        ended = at == bytes.size();
        break;
      }
      const bool rename = line.starts_with(kRename);
      if (!rename && !line.starts_with(kRemove)) break;
      const std::string name(line.substr(kRename.size()));
      const bool own = IsTableFileName(db_path, name) || (!rename && name == journal);
      if (!own) {
        if (marked) return invalid("it names " + name + ", which is not a file of the table");
        break;
      }
      (rename ? m.renamed : m.removed).push_back(name);
    }
  }
  if (!marked) return m;
  if (!ended) return invalid("it is cut short or has bytes after its end");
  if (m.renamed.empty() || !IsTableFileName(db_path, m.renamed.front()) ||
      BaseName(db_path) != m.renamed.front())
    return invalid("it does not put a new " + BaseName(db_path) + " in place first");
  m.state = ReplacementManifest::State::kComplete;
  return m;
}

}  // namespace paradox
