#include "paradox/write_refusal.h"

#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/table_password.h"

namespace paradox {

Status WriteRefusal(const Status& refused, bool writable, const TableHeader& h) {
  if (!refused.ok()) return refused;
  if (!writable || h.write_protected != 0)
    return Status::ReadOnly("Cannot modify a read-only dataset");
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
