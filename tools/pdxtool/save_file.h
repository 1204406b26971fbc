// A file written whole or not at all: the bytes go to a temporary file
// beside it (export/temporary_file.h), which Commit() syncs and renames into
// place. Without Commit (an error, a cancel) the temporary file is removed
// and an older file of that name stays as it was; what a killed run left is
// removed by the next one to the same file.
#pragma once

#include <string>
#include <string_view>

#include "export/csv_export.h"
#include "export/temporary_file.h"
#include "paradox/status.h"

namespace pdxtool {

class SaveFile : public tableexport::ByteSink {
 public:
  explicit SaveFile(std::string path) : path_(std::move(path)) {}
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  paradox::Status Open();
  paradox::Status Write(std::string_view bytes) override;
  paradox::Status Commit();

 private:
  std::string path_;
  tableexport::TemporaryFile temp_;
};

// Writes all of `bytes` to `fd`; `path` names the file in the error.
paradox::Status WriteAll(int fd, std::string_view bytes, const std::string& path);

}  // namespace pdxtool
