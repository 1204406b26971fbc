#include "tests/support/samples.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace testing_support {

bool SamplesRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && (std::string(ci) == "true" || std::string(ci) == "1");
}

std::string SamplePath(const std::string& relative) {
  std::string root;
  if (const char* env = std::getenv("LORVANE_SAMPLES"); env != nullptr && *env != '\0') root = env;
#ifdef LORVANE_SAMPLES_DIR
  if (root.empty()) root = LORVANE_SAMPLES_DIR;
#endif
  const fs::path p = fs::path(root) / relative;
  std::error_code ec;
  if (!root.empty() && fs::is_regular_file(p, ec)) return p.string();
  if (SamplesRequired())
    ADD_FAILURE() << "sample not found: " << p.string()
                  << " (under CI every sample must be there; LORVANE_SAMPLES names the folder)";
  return "";
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "lorvane-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string CopyTable(const std::string& db_path, const std::string& dir) {
  fs::path src(db_path);
  std::string stem = src.stem().string();
  std::string copied;
  for (const auto& entry : fs::directory_iterator(src.parent_path())) {
    if (!entry.is_regular_file() || entry.path().stem().string() != stem) continue;
    fs::path dest = fs::path(dir) / entry.path().filename();
    fs::copy_file(entry.path(), dest, fs::copy_options::overwrite_existing);
    fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    if (entry.path() == src) copied = dest.string();
  }
  return copied;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> ReadFolder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  return files;
}

}  // namespace testing_support
