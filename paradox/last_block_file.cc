#include "paradox/last_block_file.h"

#include <cstring>

namespace paradox {

LastBlockFile::LastBlockFile(std::unique_ptr<File> file, uint32_t block_size)
    : file_(std::move(file)), block_size_(block_size), kept_(block_size, '\0') {}

Status LastBlockFile::ReadAt(uint64_t offset, size_t n, char* out) const {
  const uint64_t at = offset / block_size_ * block_size_;
  if (n > block_size_ || offset - at > block_size_ - n) return file_->ReadAt(offset, n, out);
  if (kept_at_ != at) {
    Drop();
    if (!file_->ReadAt(at, block_size_, kept_.data()).ok()) return file_->ReadAt(offset, n, out);
    kept_at_ = at;
  }
  std::memcpy(out, kept_.data() + (offset - at), n);
  return Status::OK();
}

Status LastBlockFile::WriteAt(uint64_t offset, std::string_view data) {
  Drop();
  return file_->WriteAt(offset, data);
}

Status LastBlockFile::Truncate(uint64_t size) {
  Drop();
  return file_->Truncate(size);
}

File* LastBlockFile::stored() {
  // Whoever asks for the stored file may write it.
  Drop();
  return file_->stored();
}

}  // namespace paradox
