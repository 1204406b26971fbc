/*
 * Names a time-stamped folder beside a table and copies files into it byte for byte, stopping at
 * the first failure with the earlier copies left in place.
 */
#include "paradox/damaged_folder.h"

#include <algorithm>
#include <memory>

#include "paradox/status_util.h"
#include "paradox/table_files.h"

namespace paradox {

std::string DamagedFolderPath(const std::string& db_path, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return DirName(db_path) + "/" + TableName(db_path) + ".damaged-" + stamp;
}

Status CopyIntoFolder(FileSystem* fs, const std::vector<std::string>& files,
                      const std::string& folder) {
  // Two calls within one second get the same stamp; the second fails here, so two sets of files
  // never mix.
  Status s = fs->CreateDir(folder);
  if (!s.ok()) return s;
  constexpr uint64_t kPiece = 1 << 20;
  std::string piece;
  for (const std::string& path : files) {
    std::unique_ptr<File> from, to;
    uint64_t size = 0;
    s = fs->Open(path, OpenMode::kRead, &from);
    if (s.ok()) s = from->Size(&size);
    if (s.ok()) s = fs->Open(folder + "/" + BaseName(path), OpenMode::kCreate, &to);
    // A 2.5 MiB file takes pieces of 1, 1 and 0.5 MiB; an empty one skips the loop but is still
    // created.
    for (uint64_t at = 0; s.ok() && at < size; at += kPiece) {
      piece.resize(static_cast<size_t>(std::min(kPiece, size - at)));
      s = from->ReadAt(at, piece.size(), piece.data());
      if (s.ok()) s = to->WriteAt(at, piece);
    }
    if (s.ok()) s = to->Sync();
    if (!s.ok()) return s;
  }
  s = fs->SyncDir(folder);
  return s.ok() ? fs->SyncDir(DirName(folder)) : s;
}

}  // namespace paradox
