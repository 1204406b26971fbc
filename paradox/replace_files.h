// Putting a table's files in place all at once, or not at all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "paradox/file.h"
#include "paradox/status.h"

namespace paradox {

struct NewFile {
  std::string path;   // where it ends up
  std::string bytes;  // its whole content, unless `write` is set
  // Writes the content into the freshly created temporary file, in pieces
  // of its choosing, for content too large to hold at once.
  std::function<Status(File* temporary)> write = nullptr;
};

// Replaces the table's files in one recoverable step. First the manifest
// (NAME.DB-replace, replace_manifest.h) is written unmarked: which files
// the new ones replace and which old files go (`obsolete` that no new file
// replaces, and the .DB's journal, which belongs to the old files). Then
// each of `files` (the table's .DB first, then its companions) is written
// whole (or by its `write`) under its temporary name, created afresh (a
// leftover of that name, a link included, is removed first) with the
// permission bits of the file it replaces, and synced; then the manifest gets
// its mark: from here the new table stands. Then the renames (the .DB
// first) and removals, and the manifest goes. The new .DB is locked from
// before its rename until the end, so no other program opens it
// half-installed.
//
// The caller holds the old table's exclusive lock. A failure before the
// mark removes every temporary file and the manifest, leaving the old
// files as they were; a failure after it leaves the manifest for the next
// open to finish.
Status ReplaceTableFiles(FileSystem* fs, const std::vector<NewFile>& files,
                         const std::vector<std::string>& obsolete);

// What an open or a create found of an interrupted replacement.
struct ReplacementOutcome {
  bool found = false;     // a manifest was there
  bool finished = false;  // a complete one was carried out
  bool invalid = false;   // not applied, left in place: the table refuses changes
  bool pending = false;   // complete, but could not be carried out without write access
  std::string problem;    // why it is invalid
};

// Settles a replacement left next to the table `db_path`, under the
// caller's exclusive lock: a complete manifest is carried out (the
// temporary files still there renamed into place, the old files still
// there removed), an unmarked one undone (its temporary files removed,
// the old table left); either manifest is then removed. An invalid one (a
// name that is not one of the table's files, a link among the named files
// or the manifest itself a link) is left alone.
Status RecoverReplacement(FileSystem* fs, const std::string& db_path, ReplacementOutcome* outcome);

// For a program that cannot write the table: looks, changes nothing.
Status InspectReplacement(FileSystem* fs, const std::string& db_path, ReplacementOutcome* outcome);

// Why the table must not be changed after `outcome` (OK when it may): a
// manifest that is invalid or could not be carried out.
Status ReplacementRefusal(const std::string& db_path, const ReplacementOutcome& outcome);

// Settles the replacement as an open must, taking the locks itself: with
// write access it is recovered, without it inspected. `*refusal` is set to
// why the table must not be changed when the manifest is invalid or could
// not be carried out.
Status SettleReplacementAtOpen(FileSystem* fs, const std::string& db_path, Status* refusal);

}  // namespace paradox
