#include "paradox/table_files.h"

#include "paradox/secondary_index.h"
#include "paradox/status_util.h"

namespace paradox {

std::vector<std::string> FindTableFiles(FileSystem* fs, const std::string& db_path,
                                        uint16_t num_fields) {
  std::vector<std::string> files;
  const bool there = fs->Exists(db_path) || fs->IsLink(db_path);
  const std::string db = there ? db_path : fs->FindSibling(db_path, "DB");
  if (!db.empty()) files.push_back(db);
  for (const char* ext : {"MB", "PX"}) {
    std::string found = fs->FindSibling(db_path, ext);
    if (!found.empty()) files.push_back(found);
  }
  // Index files are numbered by field, up to 255 fields.
  for (const SecondaryIndexFiles& index : FindSecondaryIndexes(fs, db_path, num_fields)) {
    if (!index.x_path.empty()) files.push_back(index.x_path);
    if (!index.y_path.empty()) files.push_back(index.y_path);
  }
  return files;
}

std::string FindTableDb(FileSystem* fs, const std::string& db_path) {
  if (fs->Exists(db_path) || fs->IsLink(db_path)) return db_path;
  const std::string name = BaseName(db_path);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return db_path;
  // The name's own extension: "t.db" finds T.DB, and "t" never becomes T.DB.
  std::string found = fs->FindSibling(db_path, std::string_view(name).substr(dot + 1));
  return found.empty() ? db_path : found;
}

std::string TableName(const std::string& db_path) {
  std::string name = BaseName(db_path);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace paradox
