#include "paradox/replace_files.h"

#include <algorithm>
#include <memory>

#include "paradox/status_util.h"
#include "paradox/table_files.h"
#include "paradox/write_journal.h"

namespace paradox {

namespace {

std::string TempPath(const std::string& path) { return path + "-new"; }

std::string DirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Status WriteWhole(FileSystem* fs, const std::string& path, const std::string& bytes) {
  std::unique_ptr<File> f;
  Status s = fs->Open(path, OpenMode::kCreate, &f);
  if (!s.ok()) return s;
  s = f->WriteAt(0, bytes);
  if (s.ok()) s = f->Sync();
  return s;
}

// Removes the temporary files of files[from..]; what cannot be removed is
// left (a later create overwrites it), the first error stands.
void RemoveTemps(FileSystem* fs, const std::vector<NewFile>& files, size_t from) {
  for (size_t i = from; i < files.size(); ++i) {
    const std::string temp = TempPath(files[i].path);
    if (fs->Exists(temp)) (void)fs->Remove(temp);
  }
}

}  // namespace

Status ReplaceTableFiles(FileSystem* fs, const std::vector<NewFile>& files,
                         const std::vector<std::string>& obsolete) {
  if (files.empty()) return Status::InvalidArgument("No files to put in place");
  const std::string& db = files.front().path;
  for (const NewFile& f : files) {
    Status s = WriteWhole(fs, TempPath(f.path), f.bytes);
    if (!s.ok()) {
      RemoveTemps(fs, files, 0);
      return Annotate(s, "Table " + TableName(db) + " was not written: ");
    }
  }
  std::unique_ptr<FileLock> new_lock;
  Status s = fs->Lock(TempPath(db), LockKind::kExclusive, &new_lock);
  // An old journal would roll the new files back to the old table's bytes.
  const std::string journal = JournalPath(db);
  if (s.ok() && fs->Exists(journal)) s = fs->Remove(journal);
  if (s.ok()) s = fs->Rename(TempPath(db), db);
  if (!s.ok()) {
    RemoveTemps(fs, files, 0);
    return Annotate(s, "Table " + TableName(db) + " was not written: ");
  }
  // From here the new table stands; what fails is reported, not undone.
  for (size_t i = 1; i < files.size(); ++i) {
    s = fs->Rename(TempPath(files[i].path), files[i].path);
    if (!s.ok()) {
      RemoveTemps(fs, files, i);
      return Annotate(s, "Table " + TableName(db) + " is new, but its files are not complete: ");
    }
  }
  for (const std::string& old : obsolete) {
    const bool replaced = std::any_of(files.begin(), files.end(),
                                      [&](const NewFile& f) { return f.path == old; });
    if (replaced) continue;
    s = fs->Remove(old);
    if (!s.ok()) return Annotate(s, "Table " + TableName(db) + " is new, but a file of the old one is left: ");
  }
  return fs->SyncDir(DirOf(db));
}

}  // namespace paradox
