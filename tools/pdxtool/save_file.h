// A file written whole or not at all: the bytes go to a temporary file
// beside it, which Commit() syncs and renames into place. Without Commit
// (an error, a cancel) the temporary file is removed and an older file of
// that name stays as it was.
#pragma once

#include <string>
#include <string_view>

#include "export/csv_export.h"
#include "paradox/status.h"

namespace pdxtool {

class SaveFile : public tableexport::ByteSink {
 public:
  explicit SaveFile(std::string path) : path_(std::move(path)) {}
  ~SaveFile() override;
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  paradox::Status Open();
  paradox::Status Write(std::string_view bytes) override;
  paradox::Status Commit();

 private:
  paradox::Status Error(const std::string& what) const;

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
};

}  // namespace pdxtool
