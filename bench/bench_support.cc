/*
 * Locates sample tables, reads a table from end to end, times a program run as a child process and
 * reduces timings to one median. Failures come back as an empty path, false or a run whose `ok`
 * stays false, so a benchmark can skip itself. Nothing is shared between calls.
 */
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace bench_support {

// An empty LORVANE_SAMPLES counts as unset, so the build's folder is used then too.
std::string SamplePath(const std::string& relative) {
  const char* env = std::getenv("LORVANE_SAMPLES");
  const std::filesystem::path p =
      std::filesystem::path(env != nullptr && *env != '\0' ? env : LORVANE_SAMPLES_DIR) / relative;
  return std::filesystem::exists(p) ? p.string() : "";
}

bool ReadWholeTable(const std::string& path, const paradox::OpenOptions& options, ReadTotals* totals,
                    std::string* error) {
  std::unique_ptr<paradox::Table> t;
  if (!paradox::Table::Open(path, options, &t).ok()) {
    *error = "open failed";
    return false;
  }
  std::string record, blob;
  for (uint64_t r = 0; r < t->record_count(); ++r) {
    if (!t->ReadRecord(r, &record).ok()) {
      *error = "read failed";
      return false;
    }
    // Totals grow as the reading goes, so after a failure they still hold the records read before
    // it.
    totals->record_bytes += static_cast<int64_t>(record.size());
    for (size_t f = 0; f < t->fields().size(); ++f) {
      paradox::Value v;
      if (!t->DecodeValue(record, static_cast<int>(f), &v).ok()) {
        *error = "decode failed";
        return false;
      }
      // The decoded value is otherwise unused; this keeps the optimizer from dropping the work
      // being measured.
      benchmark::DoNotOptimize(v);
      if (t->fields()[f].is_blob() && t->ReadBlob(record, static_cast<int>(f), &blob).ok())
        totals->blob_bytes += static_cast<int64_t>(blob.size());
    }
    ++totals->records;
  }
  return true;
}

ChildRun RunChild(std::vector<std::string> args, const std::string& out_path) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  malloc_trim(0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  // The child leaves through _exit, so it neither flushes stdio buffers copied from the parent nor
  // runs its exit handlers. Status 127 then leaves `ok` false.
  if (pid == 0) {
    const std::string to = out_path.empty() ? "/dev/null" : out_path;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 returns the usage of this one child, where getrusage would mix in earlier ones.
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

// An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace bench_support
