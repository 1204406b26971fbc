#include "tests/support/fault_injection_fs.h"

namespace testing_support {

namespace {

paradox::Status PowerOff() { return paradox::Status::IOError("simulated power cut"); }

class FaultyFile : public paradox::File {
 public:
  FaultyFile(std::unique_ptr<paradox::File> base, FaultInjectionFileSystem* fs)
      : base_(std::move(base)), fs_(fs) {}
  paradox::Status Size(uint64_t* size) const override { return base_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    return base_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override {
    return fs_->Allow() ? base_->WriteAt(offset, data) : PowerOff();
  }
  paradox::Status Truncate(uint64_t size) override {
    return fs_->Allow() ? base_->Truncate(size) : PowerOff();
  }
  paradox::Status Sync() override { return fs_->cut() ? PowerOff() : base_->Sync(); }

 private:
  std::unique_ptr<paradox::File> base_;
  FaultInjectionFileSystem* fs_;
};

}  // namespace

bool FaultInjectionFileSystem::Allow() {
  if (cut_ || (budget_ >= 0 && changes_ >= budget_)) {
    cut_ = true;
    return false;
  }
  ++changes_;
  return true;
}

paradox::Status FaultInjectionFileSystem::Open(const std::string& path, paradox::OpenMode mode,
                                               std::unique_ptr<paradox::File>* file) {
  // Creating (truncating) a file is a change too.
  if (mode == paradox::OpenMode::kCreate && !Allow()) return PowerOff();
  std::unique_ptr<paradox::File> f;
  paradox::Status s = base()->Open(path, mode, &f);
  if (s.ok()) *file = std::make_unique<FaultyFile>(std::move(f), this);
  return s;
}

paradox::Status FaultInjectionFileSystem::Remove(const std::string& path) {
  return Allow() ? base()->Remove(path) : PowerOff();
}

paradox::Status FaultInjectionFileSystem::Rename(const std::string& from, const std::string& to) {
  return Allow() ? base()->Rename(from, to) : PowerOff();
}

paradox::Status FaultInjectionFileSystem::SyncDir(const std::string& dir) {
  return cut_ ? PowerOff() : base()->SyncDir(dir);
}

}  // namespace testing_support
