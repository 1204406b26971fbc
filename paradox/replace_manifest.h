// The manifest of a replacement of a table's files (NAME.DB-replace): which
// temporary files become which of the table's files and which old files go.
// Written whole before the first temporary file, marked once every
// temporary file is durable, removed once the replacement is done; read
// without trusting it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paradox {

// "NAME.DB" -> "NAME.DB-replace" in the same folder.
std::string ReplacementPath(const std::string& db_path);
// Where the new content of `path` is written before it is renamed into place.
std::string TemporaryPath(const std::string& path);

struct ReplacementManifest {
  enum class State {
    kUnmarked,  // written in part or not yet marked: the old table stands
    kInvalid,   // not a manifest of this table: never applied
    kComplete,  // every temporary file was durable: the new table stands
  };
  State state = State::kUnmarked;
  std::string problem;                // why it is kInvalid
  std::vector<std::string> renamed;  // bare names of files whose temporary replaces them
  std::vector<std::string> removed;  // bare names of old files that go
};

// The manifest's bytes, with its mark, or with zeros in its place.
std::string EncodeReplacement(const std::vector<std::string>& renamed,
                              const std::vector<std::string>& removed, bool marked);

// Parses the bytes of the manifest of the table at `db_path`. Every name
// must be a bare name of one of the table's own files (or its journal,
// among the removed). An unmarked manifest keeps the entries that parse
// before the first that does not (it may have been cut short).
ReplacementManifest ParseReplacement(const std::string& db_path, std::string_view bytes);

}  // namespace paradox
