// Where the new BLOB values of a record go: into the field's leader when
// they fit, else appended to the .MB through a BlobStore opened on demand.
#include "paradox/blob_store.h"
#include "paradox/status_util.h"
#include "paradox/table_impl.h"

namespace paradox {

Status TableImpl::OpenBlobStore(std::unique_ptr<BlobStore>* store) {
  if (blob_file_ == nullptr) return mb_status_.ok() ? Status::NotFound("BLOB file is missing") : mb_status_;
  *store = std::make_unique<BlobStore>(fs_, path_, mb_path_, blob_file_->file(), blob_file_->size());
  Status s = (*store)->Load();
  if (!s.ok()) return Annotate(s, blob_file_->name() + ": ");
  return Status::OK();
}

Status TableImpl::PlaceBlobValues(const std::vector<std::pair<int, const std::string*>>& blobs,
                                  std::unique_ptr<BlobStore>* store, std::string* record,
                                  bool* appended) {
  for (const auto& [field, bytes] : blobs) {
    const Field& f = fields_[field];
    BlobDescriptor d;
    if (!bytes->empty()) {
      if (FitsInLeader(f, *bytes)) {
        d.length = static_cast<uint32_t>(bytes->size());
      } else {
        if (!*store) {
          Status s = OpenBlobStore(store);
          if (!s.ok()) return s;
        }
        Status s = (*store)->Append(*bytes, &d);
        if (!s.ok()) return s;
        if (appended) *appended = true;
      }
    }
    record->replace(f.offset, f.width, EncodeBlobField(f, *bytes, d));
  }
  return Status::OK();
}

}  // namespace paradox
