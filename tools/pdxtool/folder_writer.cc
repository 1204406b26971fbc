#include "tools/pdxtool/folder_writer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/pdxtool/save_file.h"

namespace pdxtool {

namespace {

// Each file in a batch holds a descriptor (its lock) until the batch is
// done: half of what the process may open, at most 4096 files. The bytes
// bound how much one sync has to write.
size_t BatchFiles() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  return std::clamp<size_t>(limit.rlim_cur / 2, 16, 4096);
}
constexpr size_t kBatchBytes = size_t{256} << 20;

}  // namespace

FolderWriter::FolderWriter(std::string folder)
    : folder_(std::move(folder)), leftovers_(folder_), batch_files_(BatchFiles()) {}

paradox::Status FolderWriter::Write(const std::string& name, std::string_view bytes) {
  return WriteFrom(name, [bytes](const Sink& sink) { return sink(bytes); });
}

paradox::Status FolderWriter::WriteFrom(const std::string& name,
                                        const std::function<paradox::Status(const Sink&)>& produce) {
  const std::string path = folder_ + "/" + name;
  leftovers_.RemoveFor(name);
  tableexport::TemporaryFile temp;
  paradox::Status s = temp.Create(path);
  size_t written = 0;
  if (s.ok()) s = produce([&](std::string_view piece) {
    written += piece.size();
    return WriteAll(temp.fd(), piece, path);
  });
  if (!s.ok()) return s;
  batch_.emplace_back(path, std::move(temp));
  batch_bytes_ += written;
  if (batch_.size() >= batch_files_ || batch_bytes_ >= kBatchBytes) return FlushBatch();
  return paradox::Status::OK();
}

paradox::Status FolderWriter::Finish() { return FlushBatch(); }

paradox::Status FolderWriter::FlushBatch() {
  if (batch_.empty()) return paradox::Status::OK();
  // One sync of the file system writes every file of the batch; Linux
  // reports there a write that failed in any of them.
  if (::syncfs(batch_.front().second.fd()) != 0)
    return paradox::Status::IOError("cannot write to " + folder_ + ": " + std::strerror(errno));
  paradox::Status s;
  for (auto& [path, temp] : batch_) {
    s = temp.MoveTo(path, true);
    if (!s.ok()) break;
  }
  if (s.ok()) s = tableexport::SyncFolder(folder_);
  for (auto& entry : batch_) {
    paradox::Status closed = entry.second.Close();
    if (s.ok()) s = closed;
  }
  batch_.clear();
  batch_bytes_ = 0;
  return s;
}

}  // namespace pdxtool
