/*
 * Builds benchmark tables of repeatable content and keeps them on disk between runs. Each table
 * function passes a name and a recipe to Cached, which returns the finished table or runs the
 * recipe in a private folder; the recipe calls Build, which creates the table and appends batches
 * of records from a fill callback. A `complete` file written last marks a folder as usable. Reuse
 * goes by name alone, so after a change to a recipe the old table is served until its name changes
 * or the cache is cleared.
 */
#include "bench/bench_tables.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "paradox/coding.h"
#include "paradox/graphic_header.h"
#include "paradox/paradox_table.h"
#include "paradox/table_impl.h"
#include "paradox/value_source.h"
#include "tests/support/wrapping_fs.h"

namespace bench {

namespace fs = std::filesystem;

// Variables that are set but empty are passed over. LORVANE_BENCH_CACHE is used as it stands,
// while the others get a subfolder; without HOME the temporary folder takes its place.
fs::path CacheDir() {
  const char* own = std::getenv("LORVANE_BENCH_CACHE");
  if (own != nullptr && *own != '\0') return own;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && *xdg != '\0') return fs::path(xdg) / "lorvane-bench";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr && *home != '\0' ? home : fs::temp_directory_path().string()) /
         ".cache" / "lorvane-bench";
}

namespace {

// The real files with flushes left out: a cache table that a crash cuts
// short is never marked complete and is built again.
class NoSyncFile : public paradox::File {
 public:
  explicit NoSyncFile(std::unique_ptr<paradox::File> f) : f_(std::move(f)) {}
  paradox::Status Size(uint64_t* size) const override { return f_->Size(size); }
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    return f_->ReadAt(offset, n, out);
  }
  paradox::Status WriteAt(uint64_t offset, std::string_view data) override { return f_->WriteAt(offset, data); }
  paradox::Status Truncate(uint64_t size) override { return f_->Truncate(size); }
  // Reports success without flushing, which saves a wait on the disk for each journaled batch.
  paradox::Status Sync() override { return paradox::Status::OK(); }

 private:
  std::unique_ptr<paradox::File> f_;
};

// Files that pass through Wrap come out as NoSyncFile, and SyncDir does nothing either, so neither
// file nor folder flushes reach the disk.
class NoSyncFileSystem : public testing_support::WrappingFileSystem {
 public:
  paradox::Status SyncDir(const std::string&) override { return paradox::Status::OK(); }

 protected:
  std::unique_ptr<paradox::File> Wrap(std::unique_ptr<paradox::File> f, const std::string&) override {
    return std::make_unique<NoSyncFile>(std::move(f));
  }
};

// The values of record `i` (0-based) of an `n`-record table.
using Fill = std::function<void(int64_t i, int64_t n, std::vector<paradox::FieldUpdate>* values)>;

// Appends in batches of many records: one journaled change each.
std::string Build(const fs::path& dir, int64_t n, const paradox::TableSpec& spec,
                  uint64_t bytes_needed, const Fill& fill) {
  // Starts from an empty folder, so nothing of an earlier attempt can mix with the new table.
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::error_code ec;
  const fs::space_info space = fs::space(dir, ec);
  // Asks for an eighth more than the estimate: 300,000,000 bytes needs 337,500,000 free. If the
  // free space cannot be read, the build goes ahead.
  if (!ec && space.available < bytes_needed + (bytes_needed >> 3)) {
    std::fprintf(stderr, "%s: %llu MB free, the table needs about %llu MB\n", dir.c_str(),
                 static_cast<unsigned long long>(space.available >> 20),
                 static_cast<unsigned long long>(bytes_needed >> 20));
    return "";
  }
  const std::string path = (dir / "BENCH.DB").string();
  if (!paradox::CreateTable(path, spec).ok()) return "";
  // Declared before the table, so it is destroyed after the table that was opened through it.
  NoSyncFileSystem no_sync;
  std::unique_ptr<paradox::TableImpl> t;
  paradox::OpenOptions options;
  options.writable = true;
  if (!paradox::TableImpl::Open(&no_sync, path, options, &t).ok()) return "";
  constexpr int64_t kBatch = 50000;
  std::vector<std::vector<paradox::FieldUpdate>> batch;
  for (int64_t first = 0; first < n; first += kBatch) {
    // The last batch takes what is left: 120,000 records go in as 50,000, 50,000 and 20,000.
    const int64_t count = std::min(kBatch, n - first);
    batch.resize(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) {
      // The vectors are reused from batch to batch, and fill may append with push_back, so the
      // previous batch's values have to go first.
      batch[k].clear();
      fill(first + k, n, &batch[k]);
    }
    paradox::Status s = t->AppendRecords(batch);
    if (!s.ok()) {
      std::fprintf(stderr, "records %lld+: %s\n", static_cast<long long>(first + 1), s.message().c_str());
      return "";
    }
  }
  return path;
}

// Folders of builds that a process now gone left behind: `NAME.building-PID`.
void RemoveAbandonedBuilds(const fs::path& cache, const std::string& name) {
  std::error_code ec;
  const std::string prefix = name + ".building-";
  for (const auto& entry : fs::directory_iterator(cache, ec)) {
    const std::string folder = entry.path().filename().string();
    // Matches at position 0 only, which makes this a starts-with test.
    if (folder.rfind(prefix, 0) != 0) continue;
    const long pid = std::strtol(folder.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 delivers nothing and just tests whether the process exists. Only ESRCH proves it
    // gone; a process of another user gives EPERM and its folder stays. A suffix that is no number
    // gives 0, which kill would take as this process's own group, hence the test for a positive
    // pid.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
  }
}

// The cached table `name`, built when missing. A table is built in a
// folder of its own process and renamed into place once complete, so two
// runs at once never see half a table: the second to finish keeps the
// first one's table and drops its own.
std::string Cached(const std::string& name, const std::function<std::string(const fs::path&)>& build) {
  // Remembers failures as well, as an empty path, so a table that could not be built is not tried
  // again in this process.
  static std::map<std::string, std::string> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  const fs::path dir = CacheDir() / name;
  const std::string path = (dir / "BENCH.DB").string();
  std::error_code ec;
  if (!fs::exists(dir / "complete")) {
    fs::create_directories(CacheDir(), ec);
    RemoveAbandonedBuilds(CacheDir(), name);
    // A folder without the mark is what a build cut short left in place
    // (only complete builds are renamed there): moved aside, then removed.
    const fs::path stale = CacheDir() / (name + ".stale-" + std::to_string(::getpid()));
    // The mark is looked for again because another run may have put its finished table here since
    // the first test.
    if (fs::exists(dir) && !fs::exists(dir / "complete")) {
      fs::rename(dir, stale, ec);
      fs::remove_all(stale, ec);
    }
    const fs::path building = CacheDir() / (name + ".building-" + std::to_string(::getpid()));
    std::fprintf(stderr, "building %s in %s\n", name.c_str(), building.c_str());
    if (build(building).empty()) {
      fs::remove_all(building, ec);
      known[name] = "";
      return "";
    }
    // Written after the build has returned and its table is closed, and before the rename, so the
    // folder never appears under its final name without the mark.
    std::ofstream(building / "complete") << "built through the engine\n";
    // Renaming onto a folder that is not empty fails, which is how the slower of two runs learns
    // that it lost.
    fs::rename(building, dir, ec);
    // Another run put its table there first: that one stays.
    if (ec) fs::remove_all(building, ec);
    // Decides by what is in place now, whichever run put it there; a rename that failed for
    // another reason ends here with no table.
    if (!fs::exists(dir / "complete")) {
      known[name] = "";
      return "";
    }
  }
  known[name] = path;
  return path;
}

// Ids start at 1 while record indexes start at 0. PutRecordInt writes the number in the form a
// record stores it.
std::string LongField(int64_t i) {
  std::string id(4, '\0');
  paradox::PutRecordInt(id.data(), 4, i + 1);
  return id;
}

// Pads with zero bytes up to the field's width, and cuts text that is longer.
std::string AlphaField(const std::string& text, size_t width) {
  std::string a = text;
  a.resize(width, '\0');
  return a;
}

// The length is exact, so a short memo is just the start of the text: length 3 gives "Not" for any
// record.
std::string Memo(int64_t i, size_t length) {
  std::string memo = "Note " + std::to_string(i) + ": ";
  while (memo.size() < length) memo += "called back\tabout the order\r\n";
  memo.resize(length);
  return memo;
}

// A 24-bit bitmap of w x h pixels, shaded by `seed`, with the graphic
// field's 8-byte header in front.
std::string Picture(int64_t seed, int w, int h) {
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a row of 16, 16
  // pixels take 48 and need no padding.
  const uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  // The pixels follow a 14-byte file header and a 40-byte info header, hence 54. A 16 x 12 picture
  // is 54 + 48 * 12 = 630 bytes. Header fields not set below, and the row padding, stay zero.
  std::string b(54 + row * h, '\0');
  b[0] = 'B';
  b[1] = 'M';
  paradox::PutU32LE(b.data() + 2, static_cast<uint32_t>(b.size()));
  paradox::PutU32LE(b.data() + 10, 54);
  paradox::PutU32LE(b.data() + 14, 40);
  paradox::PutU32LE(b.data() + 18, w);
  paradox::PutU32LE(b.data() + 22, h);
  paradox::PutU16LE(b.data() + 26, 1);
  paradox::PutU16LE(b.data() + 28, 24);
  paradox::PutU32LE(b.data() + 34, row * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        b[54 + y * row + x * 3 + c] = static_cast<char>((x * 8 + y * 4 + c * 85 + seed) & 0xFF);
  return paradox::WithGraphicHeader(b, paradox::kGraphicTypeBitmap);
}

// A value read from a file, for values too large to hold.
class FileValue : public paradox::ValueSource {
 public:
  // A file that cannot be opened or measured leaves the size at 0.
  explicit FileValue(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st;
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~FileValue() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FileValue(const FileValue&) = delete;
  FileValue& operator=(const FileValue&) = delete;

  uint64_t size() const override { return size_; }
  // pread may return fewer bytes than asked, so the loop goes on from where it stopped. Reaching
  // the end of the file early is an error, since the caller was promised n bytes.
  paradox::Status ReadAt(uint64_t offset, size_t n, char* out) const override {
    for (size_t done = 0; done < n;) {
      const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r <= 0) return paradox::Status::IOError("cannot read the value file");
      done += static_cast<size_t>(r);
    }
    return paradox::Status::OK();
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

}  // namespace

std::string BenchTable(int64_t n) {
  return Cached("dump-" + std::to_string(n), [n](const fs::path& dir) {
    paradox::TableSpec spec;
    spec.block_size = n > 1500000 ? 32768 : 2048;
    spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                   {"Name", paradox::FieldType::kAlpha, 24},
                   {"Notes", paradox::FieldType::kMemo, 20}};
    // Memos of 20 to 250 bytes go to the .MB; past kMbValues records only
    // one record in 16 (in a million; fewer in larger tables) has such a
    // memo and the others one that fits the field's leader.
    const int64_t mb_every = n <= 1000000 ? 16 : (n + kMbValues - 1) / kMbValues;
    // The spacing keeps .MB stores under the counter's limit: 1,000,000 records at one in 16 make
    // 62,500 stores, and 2,000,000 at one in 34 make 58,824. The space estimate is 300 bytes a
    // record.
    return Build(dir, n, spec, static_cast<uint64_t>(n) * 300, [mb_every](int64_t i, int64_t n, auto* v) {
      const bool in_mb = n <= kMbValues || i % mb_every == 0;
      // The multiplier scatters the lengths over 20 to 250 instead of letting them climb with the
      // index: record 1 gets 20 + 7919 % 231 = 85 bytes. Leader memos run from 1 to 10 bytes.
      const size_t length = in_mb ? 20 + static_cast<size_t>(i * 7919 % 231) : 1 + static_cast<size_t>(i % 10);
      *v = {{0, LongField(i)}, {1, AlphaField("Customer \"" + std::to_string(i) + "\"", 24)}, {2, Memo(i, length)}};
    });
  });
}

std::string ScaleTable(int64_t n) {
  return Cached("scale-" + std::to_string(n), [n](const fs::path& dir) {
    paradox::TableSpec spec;
    spec.block_size = 16384;
    spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                   {"Name", paradox::FieldType::kAlpha, 16},
                   {"Notes", paradox::FieldType::kMemo, 20},
                   {"Picture", paradox::FieldType::kGraphic, 10}};
    // A million records give every 100th a long memo, 10,000 in all. Below 20,000 records the
    // division gives at most 1, so every memo is long.
    const int64_t memo_every = std::max<int64_t>(1, n / 10000);
    // A million records give every 500th a picture, 2,000 in all; small tables stop at one in 5.
    const int64_t picture_every = std::max<int64_t>(5, n / 2000);
    return Build(dir, n, spec, static_cast<uint64_t>(n) * 60 + (uint64_t{64} << 20),
                 [memo_every, picture_every](int64_t i, int64_t, auto* v) {
                   const size_t length = i % memo_every == 0 ? 20 + static_cast<size_t>(i * 7919 % 231)
                                                             : 1 + static_cast<size_t>(i % 10);
                   *v = {{0, LongField(i)}, {1, AlphaField("Customer " + std::to_string(i), 16)},
                         {2, Memo(i, length)}};
                   // Other records leave field 3 out of their values altogether.
                   if (i % picture_every == 0) v->push_back({3, Picture(i, 16, 12)});
                 });
  });
}

std::string LargeValuesTable() {
  return Cached("large-values", [](const fs::path& dir) {
    paradox::TableSpec spec;
    spec.block_size = 16384;
    spec.fields = {{"Id", paradox::FieldType::kLong, 0},
                   {"Name", paradox::FieldType::kAlpha, 16},
                   {"Notes", paradox::FieldType::kMemo, 20}};
    constexpr int64_t kRecords = 1000000, kLargeEvery = 3400;
    // Multiples of 3,400 below a million number 295, so the long memos take 295 MiB of the 360 MiB
    // asked for.
    return Build(dir, kRecords, spec, uint64_t{360} << 20, [](int64_t i, int64_t, auto* v) {
      const size_t length = i % kLargeEvery == 0 ? size_t{1} << 20 : 1 + static_cast<size_t>(i % 10);
      *v = {{0, LongField(i)}, {1, AlphaField("Customer " + std::to_string(i), 16)}, {2, Memo(i, length)}};
    });
  });
}

std::string ValueFile(int64_t mb) {
  const fs::path dir = CacheDir() / "large-values";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path path = dir / ("value-" + std::to_string(mb) + "MB.bin");
  const uint64_t size = uint64_t(mb) * 1000000;
  // The size is the sign of completeness here: a file cut short is smaller than asked for and is
  // written again.
  if (fs::exists(path, ec) && fs::file_size(path, ec) == size) return path.string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string piece(1 << 20, '\0');
  uint32_t x = 12345;
  for (uint64_t done = 0; done < size; done += piece.size()) {
    // Takes the top byte of a linear congruential generator, whose low bits repeat after far fewer
    // steps. The fixed start value gives the same bytes on every run.
    for (char& c : piece) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
    // The last piece is cut to fit: 5,000,000 bytes are four pieces of 1,048,576 and one of
    // 805,696.
    out.write(piece.data(), static_cast<std::streamsize>(std::min<uint64_t>(piece.size(), size - done)));
  }
  return out ? path.string() : "";
}

std::string OneValueTable(int64_t mb) {
  const std::string value_path = ValueFile(mb);
  if (value_path.empty()) return "";
  return Cached("one-value-" + std::to_string(mb), [&](const fs::path& dir) {
    paradox::TableSpec spec;
    spec.fields = {{"Id", paradox::FieldType::kLong, 0}, {"Value", paradox::FieldType::kBinary, 10}};
    // The record holds a pointer to this value, so it has to live until Build returns. Its bytes
    // come from the file through ReadAt.
    const FileValue value(value_path);
    return Build(dir, 1, spec, uint64_t(mb) * 1000000, [&](int64_t i, int64_t, auto* v) {
      *v = {{0, LongField(i)}, {1, {}, &value}};
    });
  });
}

}  // namespace bench
