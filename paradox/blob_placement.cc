// Where the new BLOB values of a record go: into the field's leader when
// they fit, else appended to the .MB through a BlobStore opened on demand.
#include "paradox/blob_store.h"
#include "paradox/new_blob_value.h"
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

// Callers need two passes over the same list: first with streamed false, then true, since
// BlobStore::Append refuses to extend the file once a streamed run is queued. Values of the other
// kind are skipped, and *store carries over, so both passes share one header copy.
Status TableImpl::PlaceBlobValues(const std::vector<NewBlobValue>& blobs, bool streamed,
                                  std::unique_ptr<BlobStore>* store, std::string* record,
                                  bool* appended) {
  for (const NewBlobValue& v : blobs) {
    if ((v.streamed() != nullptr) != streamed) continue;
    const Field& f = fields_[v.field()];
    BlobDescriptor d;
    // An empty value keeps the default descriptor, and EncodeBlobField turns it into an all-zero
    // field.
    if (v.size() > 0) {
      if (FitsInLeader(f, v.size())) {
        d.length = static_cast<uint32_t>(v.size());
      } else {
        if (!*store) {
          Status s = OpenBlobStore(store);
          if (!s.ok()) return s;
        }
        Status s = streamed ? (*store)->AppendStreamed(*v.streamed(), &d)
                            : (*store)->Append(v.bytes(), &d);
        if (!s.ok()) return s;
        // Only ever set, never cleared, so the caller initialises it and may pass it to both
        // passes.
        if (appended) *appended = true;
      }
    }
    record->replace(f.offset, f.width, EncodeBlobField(f, v.start(), v.size(), d));
  }
  return Status::OK();
}

}  // namespace paradox
