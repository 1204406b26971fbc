// A FileSystem that passes everything to the real one and hands out its
// files through Wrap: for tests and benchmarks that count or drop calls.
#pragma once

#include <memory>
#include <string>

#include "paradox/file.h"

namespace testing_support {

class WrappingFileSystem : public paradox::FileSystem {
 public:
  paradox::Status Open(const std::string& path, paradox::OpenMode mode,
                       std::unique_ptr<paradox::File>* file) override {
    std::unique_ptr<paradox::File> f;
    paradox::Status s = base()->Open(path, mode, &f);
    if (s.ok()) *file = Wrap(std::move(f), path);
    return s;
  }
  bool Exists(const std::string& path) override { return base()->Exists(path); }
  bool IsLink(const std::string& path) override { return base()->IsLink(path); }
  bool CanWrite(const std::string& path) override { return base()->CanWrite(path); }
  paradox::Status Lock(const std::string& path, paradox::LockKind kind,
                       std::unique_ptr<paradox::FileLock>* lock) override {
    return base()->Lock(path, kind, lock);
  }
  std::string FindSibling(const std::string& db_path, std::string_view ext) override {
    return base()->FindSibling(db_path, ext);
  }
  paradox::Status Remove(const std::string& path) override { return base()->Remove(path); }
  paradox::Status Rename(const std::string& from, const std::string& to) override {
    return base()->Rename(from, to);
  }
  paradox::Status SyncDir(const std::string& dir) override { return base()->SyncDir(dir); }
  paradox::Status CreateDir(const std::string& path) override { return base()->CreateDir(path); }
  paradox::Status CopyPermissions(const std::string& like, const std::string& path) override {
    return base()->CopyPermissions(like, path);
  }

 protected:
  virtual std::unique_ptr<paradox::File> Wrap(std::unique_ptr<paradox::File> file,
                                              const std::string& path) = 0;
  static paradox::FileSystem* base() { return paradox::FileSystem::Default(); }
};

}  // namespace testing_support
