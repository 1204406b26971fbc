#include "paradox/write_refusal.h"

#include "paradox/journal_format.h"
#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/table_files.h"
#include "paradox/table_password.h"

namespace paradox {

Status WriteRefusal(const Status& refused, bool writable, const TableHeader& h) {
  if (!refused.ok()) return refused;
  if (!writable || h.write_protected != 0)
    return Status::ReadOnly("Cannot modify a read-only dataset");
  return Status::OK();
}

Status LinkRefusal(FileSystem* fs, const std::string& db_path, uint16_t num_fields) {
  std::vector<std::string> paths = FindTableFiles(fs, db_path, num_fields);
  paths.push_back(JournalPath(db_path));
  for (const std::string& path : paths) {
    if (fs->IsLink(path))
      return Status::ReadOnly(BaseName(path) + " is a symbolic link; changes are not written through links");
  }
  return Status::OK();
}

Status ProtectedIndexRefusal(FileSystem* fs, const std::string& db_path, const TableHeader& h) {
  if (!h.encrypted()) return Status::OK();
  std::string index = h.keyed() ? fs->FindSibling(db_path, "PX") : std::string();
  if (index.empty()) {
    for (const auto& files : FindSecondaryIndexes(fs, db_path, h.num_fields)) {
      index = files.x_path.empty() ? files.y_path : files.x_path;
      break;
    }
  }
  if (index.empty()) return Status::OK();
  return Status::NotSupported("Table " + TableNameOf(db_path) + " is protected by a password and " +
                              "has the index " + BaseName(index) +
                              ", which this program cannot update; the change is refused");
}

}  // namespace paradox
