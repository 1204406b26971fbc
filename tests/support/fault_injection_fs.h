// A FileSystem over the real one that simulates faults:
// - a power cut: after a given number of changes (writes, truncations,
//   removals, renames) every further change fails and is lost; the write
//   that is cut leaves the whole 4 KiB pages of its first half, as a disk
//   may. Syncs succeed while the power is on.
// - a full disk: writes fail with "No space left on device" once files
//   would grow past the free space, after writing what fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "paradox/file.h"
#include "tests/support/wrapping_fs.h"

namespace testing_support {

class FaultInjectionFileSystem : public WrappingFileSystem {
 public:
  // `budget` < 0: never cut.
  explicit FaultInjectionFileSystem(int budget = -1) : budget_(budget) {}

  void set_budget(int budget) { budget_ = budget; }
  int changes() const { return changes_; }  // changes that went through
  bool cut() const { return cut_; }
  // The power comes back: no further cut.
  void PowerOn() {
    cut_ = false;
    budget_ = -1;
  }
  // Bytes the files may still grow by; < 0: unlimited.
  void set_free_space(int64_t bytes) { free_space_ = bytes; }
  int64_t free_space() const { return free_space_; }
  // The largest single read so far.
  size_t largest_read() const { return largest_read_; }

  // Counts one change; false once the power is off.
  bool Allow();
  // Takes `grow` bytes of free space; false (taking none) when there are fewer.
  bool TakeSpace(uint64_t grow);
  void GiveSpace(uint64_t bytes) {
    if (free_space_ >= 0) free_space_ += static_cast<int64_t>(bytes);
  }
  void NoteRead(size_t n) {
    if (n > largest_read_) largest_read_ = n;
  }

  paradox::Status Open(const std::string& path, paradox::OpenMode mode,
                       std::unique_ptr<paradox::File>* file) override;
  paradox::Status Remove(const std::string& path) override;
  paradox::Status Rename(const std::string& from, const std::string& to) override;
  paradox::Status SyncDir(const std::string& dir) override;
  paradox::Status CreateDir(const std::string& path) override;

 private:
  std::unique_ptr<paradox::File> Wrap(std::unique_ptr<paradox::File> file,
                                      const std::string& path) override;

  int budget_;
  int changes_ = 0;
  bool cut_ = false;
  int64_t free_space_ = -1;
  size_t largest_read_ = 0;
};

}  // namespace testing_support
