#include "tests/support/fault_injection_fs.h"

#include <algorithm>

namespace testing_support {

namespace {

paradox::Status PowerOff() { return paradox::Status::IOError("simulated power cut"); }

constexpr uint64_t kPage = 4096;

class FaultyFile : public paradox::File {
 public:
  FaultyFile(std::unique_ptr<paradox::File> base, std::string path, FaultInjectionFileSystem* fs)
      : base_(std::move(base)), path_(std::move(path)), fs_(fs) {}
  paradox::Status Size(uint64_t* size) const override { return base_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    fs_->NoteRead(n);
    return base_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override {
    if (!fs_->Allow()) {
      // The pages of the first half reach the disk.
      const uint64_t torn = (offset + data.size() / 2) / kPage * kPage;
      if (torn > offset) (void)base_->WriteAt(offset, data.substr(0, torn - offset));
      return PowerOff();
    }
    uint64_t size = 0;
    paradox::Status s = base_->Size(&size);
    if (!s.ok()) return s;
    const uint64_t end = offset + data.size();
    if (end > size && !fs_->TakeSpace(end - size)) {
      // What fits is written.
      const uint64_t room = size + static_cast<uint64_t>(fs_->free_space());
      if (room > offset) {
        (void)fs_->TakeSpace(room - size);
        (void)base_->WriteAt(offset, data.substr(0, room - offset));
      }
      return paradox::Status::IOError("Cannot write " + path_ + ": No space left on device");
    }
    return base_->WriteAt(offset, data);
  }
  paradox::Status Truncate(uint64_t new_size) override {
    if (!fs_->Allow()) return PowerOff();
    uint64_t size = 0;
    paradox::Status s = base_->Size(&size);
    if (!s.ok()) return s;
    if (new_size > size && !fs_->TakeSpace(new_size - size))
      return paradox::Status::IOError("Cannot truncate " + path_ + ": No space left on device");
    if (new_size < size) fs_->GiveSpace(size - new_size);
    return base_->Truncate(new_size);
  }
  paradox::Status Sync() override { return fs_->cut() ? PowerOff() : base_->Sync(); }

 private:
  std::unique_ptr<paradox::File> base_;
  std::string path_;
  FaultInjectionFileSystem* fs_;
};

uint64_t SizeOf(paradox::FileSystem* fs, const std::string& path) {
  std::unique_ptr<paradox::File> f;
  uint64_t size = 0;
  if (fs->Open(path, paradox::OpenMode::kRead, &f).ok()) (void)f->Size(&size);
  return size;
}

}  // namespace

bool FaultInjectionFileSystem::Allow() {
  if (cut_ || (budget_ >= 0 && changes_ >= budget_)) {
    cut_ = true;
    return false;
  }
  ++changes_;
  return true;
}

bool FaultInjectionFileSystem::TakeSpace(uint64_t grow) {
  if (free_space_ < 0) return true;
  if (grow > static_cast<uint64_t>(free_space_)) return false;
  free_space_ -= static_cast<int64_t>(grow);
  return true;
}

paradox::Status FaultInjectionFileSystem::Open(const std::string& path, paradox::OpenMode mode,
                                               std::unique_ptr<paradox::File>* file) {
  // Creating a file is a change too.
  if (mode == paradox::OpenMode::kCreate && !Allow()) return PowerOff();
  return WrappingFileSystem::Open(path, mode, file);
}

std::unique_ptr<paradox::File> FaultInjectionFileSystem::Wrap(std::unique_ptr<paradox::File> file,
                                                              const std::string& path) {
  return std::make_unique<FaultyFile>(std::move(file), path, this);
}

paradox::Status FaultInjectionFileSystem::Remove(const std::string& path) {
  if (!Allow()) return PowerOff();
  const uint64_t size = SizeOf(base(), path);
  paradox::Status s = base()->Remove(path);
  if (s.ok()) GiveSpace(size);
  return s;
}

paradox::Status FaultInjectionFileSystem::Rename(const std::string& from, const std::string& to) {
  return Allow() ? base()->Rename(from, to) : PowerOff();
}

paradox::Status FaultInjectionFileSystem::CreateDir(const std::string& path) {
  return Allow() ? base()->CreateDir(path) : PowerOff();
}

paradox::Status FaultInjectionFileSystem::SyncDir(const std::string& dir) {
  return cut_ ? PowerOff() : base()->SyncDir(dir);
}

}  // namespace testing_support
