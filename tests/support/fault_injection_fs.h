// A FileSystem over the real one that simulates a power cut: after a given
// number of changes (writes, truncations, removals, renames) every further
// change fails and is lost. Syncs succeed while the power is on.
#pragma once

#include <memory>
#include <string>

#include "paradox/file.h"

namespace testing_support {

class FaultInjectionFileSystem : public paradox::FileSystem {
 public:
  // `budget` < 0: never cut.
  explicit FaultInjectionFileSystem(int budget = -1) : budget_(budget) {}

  void set_budget(int budget) { budget_ = budget; }
  int changes() const { return changes_; }  // changes that went through
  bool cut() const { return cut_; }

  // Counts one change; false once the power is off.
  bool Allow();

  paradox::Status Open(const std::string& path, paradox::OpenMode mode,
                       std::unique_ptr<paradox::File>* file) override;
  bool Exists(const std::string& path) override { return base()->Exists(path); }
  bool CanWrite(const std::string& path) override { return base()->CanWrite(path); }
  paradox::Status Lock(const std::string& path, paradox::LockKind kind,
                       std::unique_ptr<paradox::FileLock>* lock) override {
    return base()->Lock(path, kind, lock);
  }
  std::string FindSibling(const std::string& db_path, std::string_view ext) override {
    return base()->FindSibling(db_path, ext);
  }
  paradox::Status Remove(const std::string& path) override;
  paradox::Status Rename(const std::string& from, const std::string& to) override;
  paradox::Status SyncDir(const std::string& dir) override;

 private:
  static paradox::FileSystem* base() { return paradox::FileSystem::Default(); }
  int budget_;
  int changes_ = 0;
  bool cut_ = false;
};

}  // namespace testing_support
