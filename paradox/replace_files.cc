#include "paradox/replace_files.h"

#include <algorithm>
#include <memory>

#include "paradox/journal_format.h"
#include "paradox/replace_manifest.h"
#include "paradox/status_util.h"
#include "paradox/table_files.h"

namespace paradox {

namespace {

// The manifest is a few names; anything longer is not one.
constexpr uint64_t kMaxManifest = 64 * 1024;

bool Present(FileSystem* fs, const std::string& path) { return fs->Exists(path) || fs->IsLink(path); }

// `like`: the file it will replace, whose permission bits it takes before
// any byte is written (a private table stays private).
Status WriteWhole(FileSystem* fs, const std::string& path, const std::string& bytes,
                  const std::function<Status(File*)>& write = nullptr, const std::string& like = "") {
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kCreate, &f);
  if (!s.ok()) return s;
  if (!like.empty()) s = fs->CopyPermissions(like, path);
  if (!s.ok()) return s;
  s = write ? write(f.get()) : f->WriteAt(0, bytes);
  if (s.ok()) s = f->Sync();
  return s;
}

// Removes what has the name, a link included (not what it points to).
Status RemoveIfPresent(FileSystem* fs, const std::string& path) {
  return Present(fs, path) ? fs->Remove(path) : Status::OK();
}

// Removes the temporary files of `names` (bare names in `dir`); the first
// error stands, the rest are still tried.
Status RemoveTemps(FileSystem* fs, const std::string& dir, const std::vector<std::string>& names) {
  Status first;
  for (const std::string& name : names) {
    Status s = RemoveIfPresent(fs, TemporaryPath(dir + "/" + name));
    if (first.ok()) first = s;
  }
  return first;
}

// Gives up a replacement before its mark: the manifest goes first, so a
// manifest that is left always has its temporary files beside it.
Status Abandon(FileSystem* fs, const std::string& db, const std::vector<std::string>& names) {
  const std::string dir = DirName(db);
  Status s = RemoveIfPresent(fs, ReplacementPath(db));
  if (s.ok()) s = fs->SyncDir(dir);
  if (s.ok()) s = RemoveTemps(fs, dir, names);
  return s;
}

// Carries out a complete manifest: the temporary files still there take
// their places, the old files still there go, then the manifest.
Status Apply(FileSystem* fs, const std::string& db, const ReplacementManifest& m) {
  const std::string dir = DirName(db);
  for (const std::string& name : m.renamed) {
    const std::string path = dir + "/" + name;
    if (!Present(fs, TemporaryPath(path))) continue;  // renamed before
    Status s = fs->Rename(TemporaryPath(path), path);
    if (!s.ok()) return s;
  }
  for (const std::string& name : m.removed) {
    if (std::find(m.renamed.begin(), m.renamed.end(), name) != m.renamed.end()) continue;
    Status s = RemoveIfPresent(fs, dir + "/" + name);
    if (!s.ok()) return s;
  }
  Status s = fs->SyncDir(dir);
  if (s.ok()) s = fs->Remove(ReplacementPath(db));
  if (s.ok()) s = fs->SyncDir(dir);
  return s;
}

Status ReadManifest(FileSystem* fs, const std::string& db_path, ReplacementManifest* out) {
  const std::string path = ReplacementPath(db_path);
  if (fs->IsLink(path)) {
    out->state = ReplacementManifest::State::kInvalid;
    out->problem = "it is a symbolic link";
    return Status::OK();
  }
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kRead, &f);
  uint64_t size = 0;
  if (s.ok()) s = f->Size(&size);
  if (!s.ok()) return s;
  if (size > kMaxManifest) {
    out->state = ReplacementManifest::State::kInvalid;
    out->problem = "it is too long";
    return Status::OK();
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) s = f->ReadAt(0, bytes.size(), bytes.data());
  if (!s.ok()) return s;
  *out = ParseReplacement(db_path, bytes);
  if (out->state != ReplacementManifest::State::kComplete) return Status::OK();
  // Renaming over a link is harmless, but a link here was not made by a
  // replacement: the manifest is not one to trust.
  const std::string dir = DirName(db_path);
  for (const auto* names : {&out->renamed, &out->removed}) {
    for (const std::string& name : *names) {
      for (const std::string& p : {dir + "/" + name, TemporaryPath(dir + "/" + name)}) {
        if (!fs->IsLink(p)) continue;
        out->state = ReplacementManifest::State::kInvalid;
        out->problem = "it names " + BaseName(p) + ", which is a symbolic link";
        return Status::OK();
      }
    }
  }
  return Status::OK();
}

void Report(const ReplacementManifest& m, ReplacementOutcome* outcome) {
  outcome->found = true;
  outcome->invalid = m.state == ReplacementManifest::State::kInvalid;
  outcome->problem = m.problem;
}

}  // namespace

Status ReplaceTableFiles(FileSystem* fs, const std::vector<NewFile>& files,
                         const std::vector<std::string>& obsolete) {
  if (files.empty()) return Status::InvalidArgument("No files to put in place");
  const std::string& db = files.front().path;
  const std::string dir = DirName(db);
  const std::string not_written = "Table " + TableName(db) + " was not written: ";
  std::vector<std::string> renamed, removed;
  for (const NewFile& f : files) {
    if (DirName(f.path) != dir || BaseName(f.path).find('\n') != std::string::npos)
      return Status::InvalidArgument(not_written + BaseName(f.path) + " is not a name for a file of it");
    renamed.push_back(BaseName(f.path));
  }
  // An old journal would roll the new files back to the old table's bytes.
  removed.push_back(BaseName(JournalPath(db)));
  for (const std::string& old : obsolete) {
    const bool replaced = std::any_of(files.begin(), files.end(),
                                      [&](const NewFile& f) { return f.path == old; });
    if (!replaced && DirName(old) == dir) removed.push_back(BaseName(old));
  }
  const std::string manifest = ReplacementPath(db);
  if (Present(fs, manifest))
    return Status::IOError(not_written + BaseName(manifest) + " of an unfinished replacement is in the way");

  // Leftovers under the temporary names (links included) go first: each
  // temporary file is created afresh.
  Status s = RemoveTemps(fs, dir, renamed);
  if (s.ok()) s = WriteWhole(fs, manifest, EncodeReplacement(renamed, removed, false));
  if (s.ok()) s = fs->SyncDir(dir);
  std::unique_ptr<FileLock> new_lock;
  for (size_t i = 0; s.ok() && i < files.size(); ++i) {
    const std::string temp = TemporaryPath(files[i].path);
    s = WriteWhole(fs, temp, files[i].bytes, files[i].write, files[i].path);
    if (s.ok() && i == 0) s = fs->Lock(temp, LockKind::kExclusive, &new_lock);
  }
  if (s.ok()) s = fs->SyncDir(dir);
  if (s.ok()) {
    // The mark: from here the new table stands.
    std::unique_ptr<File> f;
    const std::string marked = EncodeReplacement(renamed, removed, true);
    s = fs->Open(manifest, OpenMode::kReadWrite, &f);
    if (s.ok()) s = f->WriteAt(0, std::string_view(marked).substr(0, 4));
    if (s.ok()) s = f->Sync();
  }
  if (!s.ok()) {
    Status undone = Abandon(fs, db, renamed);
    if (!undone.ok())
      return Annotate(s, "Table " + TableName(db) + " may not be written; opening it settles that: ");
    return Annotate(s, not_written);
  }
  ReplacementManifest m;
  m.renamed = renamed;
  m.removed = removed;
  s = Apply(fs, db, m);
  if (!s.ok())
    return Annotate(s, "Table " + TableName(db) + " is new, but its files are not all in place until it is opened again: ");
  return Status::OK();
}

Status InspectReplacement(FileSystem* fs, const std::string& db_path, ReplacementOutcome* outcome) {
  *outcome = ReplacementOutcome();
  if (!Present(fs, ReplacementPath(db_path))) return Status::OK();
  ReplacementManifest m;
  Status s = ReadManifest(fs, db_path, &m);
  if (!s.ok()) return s;
  Report(m, outcome);
  outcome->pending = m.state == ReplacementManifest::State::kComplete;
  return Status::OK();
}

Status RecoverReplacement(FileSystem* fs, const std::string& db_path, ReplacementOutcome* outcome) {
  *outcome = ReplacementOutcome();
  const std::string manifest = ReplacementPath(db_path);
  if (!Present(fs, manifest)) return Status::OK();
  ReplacementManifest m;
  Status s = ReadManifest(fs, db_path, &m);
  if (!s.ok()) return s;
  Report(m, outcome);
  if (outcome->invalid) return Status::OK();
  if (!fs->CanWrite(manifest)) {
    outcome->pending = m.state == ReplacementManifest::State::kComplete;
    return Status::OK();
  }
  if (m.state == ReplacementManifest::State::kComplete) {
    s = Apply(fs, db_path, m);
    outcome->finished = s.ok();
    return s;
  }
  // Not marked: the old table stands; its temporary files and the
  // manifest go, in that order.
  const std::string dir = DirName(db_path);
  s = RemoveTemps(fs, dir, m.renamed);
  if (s.ok()) s = fs->SyncDir(dir);
  if (s.ok()) s = fs->Remove(manifest);
  if (s.ok()) s = fs->SyncDir(dir);
  return s;
}

Status SettleReplacementAtOpen(FileSystem* fs, const std::string& db_path, Status* refusal) {
  const std::string manifest = ReplacementPath(db_path);
  if (!Present(fs, manifest)) return Status::OK();
  std::unique_ptr<FileLock> lock;
  ReplacementOutcome outcome;
  Status s = fs->Lock(db_path, LockKind::kExclusive, &lock);
  if (s.IsReadOnly()) {
    // Without write access nothing is carried out; the table is read as it is.
    s = fs->Lock(db_path, LockKind::kShared, &lock);
    if (s.ok()) s = InspectReplacement(fs, db_path, &outcome);
  } else if (s.ok()) {
    s = RecoverReplacement(fs, db_path, &outcome);
  }
  if (!s.ok()) return s;
  Status refused = ReplacementRefusal(db_path, outcome);
  if (!refused.ok()) *refusal = refused;
  return Status::OK();
}

Status ReplacementRefusal(const std::string& db_path, const ReplacementOutcome& outcome) {
  const std::string manifest = BaseName(ReplacementPath(db_path));
  if (outcome.invalid) {
    return Status::Corruption(manifest + " is not a valid replacement of table " + TableName(db_path) +
                              " (" + outcome.problem + "); it was not applied and is left in place");
  }
  if (outcome.pending) {
    return Status::ReadOnly("A replacement of table " + TableName(db_path) + " (" + manifest +
                            ") is unfinished; opening the table with write access to its folder finishes it");
  }
  return Status::OK();
}

}  // namespace paradox
