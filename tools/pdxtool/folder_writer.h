// Many files written into one folder, each whole or not at all, made
// durable a batch at a time rather than one sync per file: each file goes
// to a temporary file beside its name (export/temporary_file.h); a full
// batch is synced with one syncfs(), then renamed into place, then the
// folder is synced once. A killed run leaves at most one batch of
// temporary files, and a later run removes those of the names it writes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/temporary_file.h"
#include "paradox/status.h"

namespace pdxtool {

class FolderWriter {
 public:
  // `folder` must exist.
  explicit FolderWriter(std::string folder);

  // `name` (a bare file name) replaces a file of that name once its batch is
  // done. Files are not synced before Finish(), or before the batch they
  // fill is full.
  paradox::Status Write(const std::string& name, std::string_view bytes);
  // The same for content produced a piece at a time: `produce` hands each
  // piece to the sink it is given. When it fails, no file is written and
  // its status is the result.
  using Sink = std::function<paradox::Status(std::string_view piece)>;
  paradox::Status WriteFrom(const std::string& name, const std::function<paradox::Status(const Sink&)>& produce);
  // Makes every file written so far durable and puts it in place.
  paradox::Status Finish();

 private:
  paradox::Status FlushBatch();

  std::string folder_;
  tableexport::Leftovers leftovers_;
  std::vector<std::pair<std::string, tableexport::TemporaryFile>> batch_;  // final path, its temporary
  size_t batch_bytes_ = 0;
  size_t batch_files_;
};

}  // namespace pdxtool
