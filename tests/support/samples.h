// Finding the read-only sample tables and working on copies of them.
#pragma once

#include <map>
#include <string>

namespace testing_support {

// Full path of a sample file given relative to the samples folder
// ("rparadox/extdata/biolife.db"), or "" when it is not there. The folder is
// $LORVANE_SAMPLES when set, else the build's LORVANE_SAMPLES_DIR (by
// default ../shared/samples beside the checkout). Under CI a missing sample
// also fails the running test, so a run without samples cannot pass by
// skipping them.
std::string SamplePath(const std::string& relative);

// True when every sample must be there: the environment says CI=true.
bool SamplesRequired();

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Copies a table's .DB and every companion file (same base name, any
// extension) into `dir`, writable. Returns the path of the copied .DB.
std::string CopyTable(const std::string& db_path, const std::string& dir);

// Whole-file helpers for tests.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// Every regular file of a folder: name -> bytes (to show nothing was touched).
std::map<std::string, std::string> ReadFolder(const std::string& dir);

}  // namespace testing_support

// Skips the current test when a sample is missing (and fails it under CI).
#define REQUIRE_SAMPLE(var, relative)                                  \
  const std::string var = ::testing_support::SamplePath(relative);     \
  if (var.empty()) GTEST_SKIP() << "sample not found: " << (relative)
