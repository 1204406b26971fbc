#include "paradox/memory_file_system.h"

#include <strings.h>

#include <cstring>

#include "paradox/status_util.h"

namespace paradox {

struct MemoryFileSystem::Node {
  std::string data;
  bool read_only = false;
};

struct MemoryFileSystem::LockState {
  int readers = 0;      // holders of the shared data lock
  bool writing = false; // the data lock held alone
  bool writer = false;  // the writer lock
};

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, std::string name, bool writable)
      : node_(std::move(node)), name_(std::move(name)), writable_(writable) {}

  Status Size(uint64_t* size) const override {
    *size = node_->data.size();
    return Status::OK();
  }
  Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    if (offset > node_->data.size() || n > node_->data.size() - offset) {
      return Status::Corruption(name_ + " ends at offset " + std::to_string(node_->data.size()) +
                                ", before the data it should hold");
    }
    std::memcpy(out, node_->data.data() + offset, n);
    return Status::OK();
  }
  Status WriteAt(uint64_t offset, std::string_view data) override {
    if (!writable_) return Status::ReadOnly(name_ + " is open for reading only");
    if (node_->data.size() < offset + data.size()) node_->data.resize(offset + data.size(), '\0');
    std::memcpy(node_->data.data() + offset, data.data(), data.size());
    return Status::OK();
  }
  Status Truncate(uint64_t size) override {
    if (!writable_) return Status::ReadOnly(name_ + " is open for reading only");
    node_->data.resize(size, '\0');
    return Status::OK();
  }
  Status Sync() override { return Status::OK(); }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::string name_;
  bool writable_;
};

template <typename State>
class MemoryLock : public FileLock {
 public:
  MemoryLock(std::shared_ptr<State> state, LockKind kind) : state_(std::move(state)), kind_(kind) {}
  ~MemoryLock() override {
    switch (kind_) {
      case LockKind::kShared: --state_->readers; break;
      case LockKind::kWriter: state_->writer = false; break;
      case LockKind::kWrite: state_->writing = false; break;
      case LockKind::kExclusive: state_->writer = state_->writing = false; break;
    }
  }

 private:
  std::shared_ptr<State> state_;
  LockKind kind_;
};

std::string DirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::SetFile(const std::string& path, std::string bytes) {
  auto node = std::make_shared<Node>();
  node->data = std::move(bytes);
  files_[path] = std::move(node);
  links_.erase(path);
}

void MemoryFileSystem::SetLink(const std::string& path, const std::string& target) {
  auto it = files_.find(target);
  if (it == files_.end()) return;
  files_[path] = it->second;
  links_.insert(path);
}

std::string MemoryFileSystem::GetFile(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second->data;
}

std::vector<std::string> MemoryFileSystem::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, node] : files_) paths.push_back(path);
  return paths;
}

void MemoryFileSystem::SetReadOnly(const std::string& path, bool read_only) {
  auto it = files_.find(path);
  if (it != files_.end()) it->second->read_only = read_only;
}

Status MemoryFileSystem::Open(const std::string& path, OpenMode mode,
                              std::unique_ptr<File>* file) {
  auto it = files_.find(path);
  if (mode == OpenMode::kCreate) {
    if (it != files_.end()) return Status::IOError("Cannot open " + BaseName(path) + ": File exists");
    SetFile(path, "");
    it = files_.find(path);
  }
  if (it == files_.end()) return Status::NotFound("Cannot open " + BaseName(path) + ": no such file");
  const bool writable = mode != OpenMode::kRead;
  if (writable && it->second->read_only) {
    return Status::ReadOnly("Cannot open " + BaseName(path) + ": read-only");
  }
  file->reset(new MemoryFile(it->second, BaseName(path), writable));
  return Status::OK();
}

bool MemoryFileSystem::Exists(const std::string& path) { return files_.count(path) != 0; }

bool MemoryFileSystem::CanWrite(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() || !it->second->read_only;
}

Status MemoryFileSystem::Lock(const std::string& path, LockKind kind,
                              std::unique_ptr<FileLock>* lock) {
  auto file = files_.find(path);
  if (file == files_.end()) return Status::NotFound("Cannot open " + BaseName(path) + ": no such file");
  // As on disk: only a reader's lock can be had without write access.
  if (kind != LockKind::kShared && file->second->read_only)
    return Status::ReadOnly("Cannot open " + BaseName(path) + ": read-only");
  auto& state = locks_[path];
  if (!state) state = std::make_shared<LockState>();
  const bool data_taken = state->writing || state->readers > 0;
  bool conflict = false;
  switch (kind) {
    case LockKind::kShared: conflict = state->writing; break;
    case LockKind::kWriter: conflict = state->writer; break;
    case LockKind::kWrite: conflict = data_taken; break;
    case LockKind::kExclusive: conflict = state->writer || data_taken; break;
  }
  if (conflict) return Status::Locked(BaseName(path) + " is in use by another program");
  switch (kind) {
    case LockKind::kShared: ++state->readers; break;
    case LockKind::kWriter: state->writer = true; break;
    case LockKind::kWrite: state->writing = true; break;
    case LockKind::kExclusive: state->writer = state->writing = true; break;
  }
  lock->reset(new MemoryLock<LockState>(state, kind));
  return Status::OK();
}

std::string MemoryFileSystem::FindSibling(const std::string& db_path, std::string_view ext) {
  std::string base = BaseName(db_path);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  const std::string wanted = DirOf(db_path) + base + "." + std::string(ext);
  if (Exists(wanted)) return wanted;
  for (const auto& [path, node] : files_) {
    if (path.size() == wanted.size() && strcasecmp(path.c_str(), wanted.c_str()) == 0) return path;
  }
  return "";
}

Status MemoryFileSystem::Remove(const std::string& path) {
  if (files_.erase(path) == 0) return Status::NotFound("Cannot remove " + BaseName(path));
  links_.erase(path);
  return Status::OK();
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return Status::NotFound("Cannot rename " + BaseName(from));
  auto node = it->second;
  files_.erase(it);
  files_[to] = std::move(node);
  return Status::OK();
}

Status MemoryFileSystem::SyncDir(const std::string&) { return Status::OK(); }

Status MemoryFileSystem::CreateDir(const std::string& path) {
  if (Exists(path) || IsLink(path)) return Status::IOError("Cannot create the folder " + path + ": it exists");
  return Status::OK();
}

}  // namespace paradox
