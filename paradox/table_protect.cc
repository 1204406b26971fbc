#include "paradox/table_protect.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "paradox/blob_references.h"
#include "paradox/protected_file.h"
#include "paradox/replace_files.h"
#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/table_impl.h"
#include "paradox/table_files.h"
#include "paradox/table_password.h"

namespace paradox {

namespace {

Status IndexRefusal(FileSystem* fs, const std::string& path, const TableHeader& h) {
  std::string index = fs->FindSibling(path, "PX");
  for (const auto& files : FindSecondaryIndexes(fs, path, h.num_fields)) {
    if (!index.empty()) break;
    index = files.x_path.empty() ? files.y_path : files.x_path;
  }
  if (index.empty()) return Status::OK();
  return Status::NotSupported("Table " + TableNameOf(path) + " has the index " + BaseName(index) +
                              "; the password of a table with indexes cannot be changed");
}

// Plain bytes move from the old file to the new one in pieces of this
// size: a multiple of every block size and of the 256-byte scrambled chunk,
// so a piece never splits a chunk.
constexpr uint64_t kPiece = 1 << 20;

// Copies the plain bytes of `from` (as the table reads them) after its
// first `skip` bytes into `to`, scrambled under `check_value` by `protect`
// (as the table will be read) or plain when it is 0.
Status CopyRescrambled(const File& from, uint64_t skip, std::unique_ptr<File> to, uint32_t check_value,
                       const std::function<std::unique_ptr<File>(std::unique_ptr<File>)>& protect) {
  uint64_t size = 0;
  Status s = from.Size(&size);
  if (!s.ok()) return s;
  if (check_value != 0) to = protect(std::move(to));
  std::string piece;
  for (uint64_t at = skip; at < size; at += kPiece) {
    piece.resize(static_cast<size_t>(std::min(kPiece, size - at)));
    s = from.ReadAt(at, piece.size(), piece.data());
    if (s.ok()) s = to->WriteAt(at, piece);
    if (!s.ok()) return s;
  }
  return Status::OK();
}

}  // namespace

Status ChangeTablePassword(FileSystem* fs, const std::string& given, const std::string& password,
                           const std::string& new_password, uint16_t code_page) {
  const std::string path = FindTableDb(fs, given);
  OpenOptions options;
  options.writable = true;
  options.password = password;
  options.code_page = code_page;
  std::unique_ptr<TableImpl> table;
  Status s = TableImpl::Open(fs, path, options, &table);
  if (!s.ok()) return s;
  s = table->ChangeRefusal();
  if (!s.ok()) return s;
  const TableHeader& h = table->header();
  s = IndexRefusal(fs, path, h);
  if (!s.ok()) return s;
  const uint32_t value = new_password.empty() ? 0 : CheckValueOf(new_password, table->code_page());
  if (!new_password.empty() && value == 0)
    return Status::InvalidArgument("The password cannot be written in code page " +
                                   std::to_string(table->code_page().number()));

  TableHeader nh = h;
  if (h.has_extension) nh.encryption2 = value;
  else nh.encryption1 = value;
  nh.raw = h.raw.substr(0, h.header_size);
  PutCheckValue(nh, value, &nh.raw);

  std::unique_ptr<FileLock> write_lock;
  s = table->LockForWrite(&write_lock);
  if (!s.ok()) return s;

  // A .MB that exists but cannot be read would be left behind unchanged.
  if (!table->mb_status().ok() && !table->mb_status().IsNotFound()) return table->mb_status();
  if (table->mb_status().IsNotFound()) {
    // A missing .MB would stay plain under a protected header (or scrambled
    // under a plain one) when it comes back: refused while values live in
    // it. Values in the leaders alone lose nothing.
    bool in_mb = false;
    s = ForEachMbValue(*table, [&in_mb](uint64_t, int, const BlobDescriptor&) {
      in_mb = true;
      return false;
    });
    if (!s.ok()) return s;
    if (in_mb)
      return Status::NotFound(table->mb_status().message() + "; the password of table " +
                              TableNameOf(path) + " cannot be changed while its BLOB values live there");
  }

  // Every scrambled byte changes, so the files are written anew beside the
  // old ones and put in place as one replacement (replace_files.h): an
  // interruption leaves the old table or the new one, a piece at a time
  // and never the whole table in memory.
  const File& db = *table->db_file();
  std::vector<NewFile> files;
  NewFile new_db;
  new_db.path = path;
  new_db.write = [&](File* temporary) {
    Status w = temporary->WriteAt(0, nh.raw);
    if (!w.ok()) return w;
    return CopyRescrambled(db, nh.raw.size(), std::make_unique<BorrowedFile>(temporary), value,
                           [&nh](std::unique_ptr<File> f) { return ProtectedFile::ForDb(std::move(f), nh); });
  };
  files.push_back(std::move(new_db));
  if (BlobFile* mb = table->blob_file()) {
    NewFile new_mb;
    new_mb.path = table->mb_path();
    new_mb.write = [mb, value](File* temporary) {
      Status w = CopyRescrambled(*mb->file(), 0, std::make_unique<BorrowedFile>(temporary), value,
                                 [value](std::unique_ptr<File> f) { return ProtectedFile::ForMb(std::move(f), value); });
      return w.ok() ? w : Annotate(w, mb->name() + ": ");
    };
    files.push_back(std::move(new_mb));
  }
  return ReplaceTableFiles(fs, files, {});
}

Status ChangeTablePassword(const std::string& path, const std::string& password,
                           const std::string& new_password, uint16_t code_page) {
  return ChangeTablePassword(FileSystem::Default(), path, password, new_password, code_page);
}

}  // namespace paradox
