#include "paradox/table_protect.h"

#include <functional>
#include <memory>

#include "paradox/blob_references.h"
#include "paradox/memory_file_system.h"
#include "paradox/protected_file.h"
#include "paradox/secondary_index.h"
#include "paradox/status_util.h"
#include "paradox/table_impl.h"
#include "paradox/table_files.h"
#include "paradox/table_password.h"
#include "paradox/write_journal.h"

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

// The whole of `file` as plain bytes.
Status ReadWhole(const File& file, std::string* out) {
  uint64_t size = 0;
  Status s = file.Size(&size);
  if (!s.ok()) return s;
  out->assign(static_cast<size_t>(size), '\0');
  return size == 0 ? s : file.ReadAt(0, out->size(), out->data());
}

// `plain` as it is stored under `check_value`, through the same file layer
// the table is read with.
Status Store(const std::string& plain, uint32_t check_value,
             const std::function<std::unique_ptr<File>(std::unique_ptr<File>)>& protect,
             std::string* stored) {
  MemoryFileSystem memory;
  std::unique_ptr<File> file;
  Status s = memory.Open("image", OpenMode::kCreate, &file);
  if (!s.ok()) return s;
  if (check_value != 0) file = protect(std::move(file));
  s = file->WriteAt(0, plain);
  if (!s.ok()) return s;
  *stored = memory.GetFile("image");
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
  WriteBatch batch(fs, path);
  std::string plain, stored;
  s = ReadWhole(*table->db_file(), &plain);
  if (!s.ok()) return s;
  plain.replace(0, nh.raw.size(), nh.raw);
  s = Store(plain, value,
            [&nh](std::unique_ptr<File> f) { return ProtectedFile::ForDb(std::move(f), nh); },
            &stored);
  if (!s.ok()) return s;
  File* db = table->db_file()->stored();
  batch.Write(db, path, 0, stored);
  batch.Resize(db, path, stored.size());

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
  if (BlobFile* mb = table->blob_file()) {
    s = ReadWhole(*mb->file(), &plain);
    if (!s.ok()) return Annotate(s, mb->name() + ": ");
    s = Store(plain, value,
              [value](std::unique_ptr<File> f) { return ProtectedFile::ForMb(std::move(f), value); },
              &stored);
    if (!s.ok()) return s;
    File* file = mb->file()->stored();
    batch.Write(file, table->mb_path(), 0, stored);
    batch.Resize(file, table->mb_path(), stored.size());
  }
  return batch.Commit();
}

Status ChangeTablePassword(const std::string& path, const std::string& password,
                           const std::string& new_password, uint16_t code_page) {
  return ChangeTablePassword(FileSystem::Default(), path, password, new_password, code_page);
}

}  // namespace paradox
