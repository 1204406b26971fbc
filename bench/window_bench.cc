// The main window, offscreen, driven through its handlers as the window
// tests drive it: choosing a table until the grid is painted, Ctrl+End,
// Ctrl+Delete answered with OK (also the first one on a table just chosen,
// which needs its block chain walked), and the resident memory after Ctrl+End, on
// the scale tables of 10, 1,000,000 and 10,000,000 records (bench_tables.h).
//
// Run each size in a process of its own for the memory figure
// (--benchmark_filter=.../1000000$): freed memory stays with the process.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_tables.h"
#include "controls/application.h"
#include "controls/db_grid.h"
#include "dataaccess/table.h"
#include "mainwindow/main_form.h"
#include "mainwindow/value_actions.h"
#include "mainwindow/value_menu.h"
#include "paradox/paradox_table.h"

namespace {

namespace fs = std::filesystem;

QApplication& QtApp() {
  static int argc = 1;
  static char name[] = "window_bench";
  static char* argv[] = {name, nullptr};
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A figure of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
double StatusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
  }
  return 0;
}
double RssMb() { return StatusMb("VmRSS:"); }
// Starts the peak (VmHWM) over from the present resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(w, &release);
}

// The window with its modal parts answered: the table chooser gives
// `next_file`, questions are answered OK, error boxes are counted.
class Window {
 public:
  Window() {
    QtApp();
    setenv("LORVANE_ALIASES", (fs::temp_directory_path() / "lorvane-bench-no-aliases.cfg").c_str(), 1);
    app_.Title = QStringLiteral("Lorvane");
    app_.ErrorBoxHook = [this](const QString&, const QString&) { ++errors; };
    app_.ConfirmHook = [](const QString&, const QString&) { return true; };
    app_.ChooseFileHook = [this](TOpenDialog&) { return next_file; };
    Application = &app_;
    form_ = std::make_unique<TfMain>();
    form_->resize(1200, 800);
    form_->show();
    QApplication::processEvents();
  }
  ~Window() {
    form_.reset();
    Application = nullptr;
  }
  TfMain& W() { return *form_; }

  // "Alege DB", confirming `path`, until the grid is painted.
  void ChooseAndPaint(const std::string& path) {
    next_file = QString::fromStdString(path);
    form_->bOpenClick();
    Paint();
  }
  void Paint() {
    QApplication::processEvents();
    form_->dbG->viewport()->repaint();
    form_->dbG->verticalHeader()->viewport()->repaint();
  }
  void GridKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { Key(form_->dbG, key, mods); }

  QString next_file;
  int errors = 0;

 private:
  TApplication app_;
  std::unique_ptr<TfMain> form_;
};

std::string Table(benchmark::State& state) {
  const std::string path = bench::ScaleTable(state.range(0));
  if (path.empty()) state.SkipWithError("could not build the table");
  return path;
}

// A writable copy of the cached table, for the deletes; made again when
// the deletes have emptied it.
class TableCopy {
 public:
  explicit TableCopy(std::string db) : from_(std::move(db)) {
    dir_ = fs::temp_directory_path() / ("lorvane-window-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / fs::path(from_).filename()).string();
    Refresh();
  }
  ~TableCopy() { fs::remove_all(dir_); }
  const std::string& path() const { return path_; }
  void Refresh() {
    for (const char* ext : {".DB", ".MB"}) {
      fs::path f(from_);
      f.replace_extension(ext);
      if (!fs::exists(f)) continue;
      const fs::path to = dir_ / f.filename();
      fs::copy_file(f, to, fs::copy_options::overwrite_existing);
      // Flushed here, so that the first change's flush does not write
      // the whole copy.
      const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
    }
  }

 private:
  std::string from_;
  fs::path dir_;
  std::string path_;
};

void BM_ChooseTableToPaintedGrid(benchmark::State& state) {
  const std::string path = Table(state);
  if (path.empty()) return;
  Window window;
  for (auto _ : state) window.ChooseAndPaint(path);
  if (window.W().dbG->isHidden() || window.errors > 0) state.SkipWithError("the grid is not shown");
}

void BM_CtrlEnd(benchmark::State& state) {
  const std::string path = Table(state);
  if (path.empty()) return;
  Window window;
  window.ChooseAndPaint(path);
  for (auto _ : state) {
    state.PauseTiming();
    window.GridKey(Qt::Key_Home, Qt::ControlModifier);
    window.Paint();
    state.ResumeTiming();
    window.GridKey(Qt::Key_End, Qt::ControlModifier);
    window.Paint();
  }
  if (window.W().T->RecNo() != state.range(0) - 1) state.SkipWithError("not on the last record");
}

// With the timing paused: Ctrl+Delete, confirmed, on a record mid-table,
// timed from the key on; the number of records it removed.
int64_t TimedDeleteMidTable(Window& window, benchmark::State& state) {
  TTable& table = *window.W().T;
  table.MoveTo(table.RecordCount() / 2);
  window.Paint();
  const int before = table.RecordCount();
  state.ResumeTiming();
  window.GridKey(Qt::Key_Delete, Qt::ControlModifier);
  window.Paint();
  return before - table.RecordCount();
}

void BM_CtrlDeleteConfirmed(benchmark::State& state) {
  const std::string cached = Table(state);
  if (cached.empty()) return;
  TableCopy copy(cached);
  Window window;
  window.ChooseAndPaint(copy.path());
  int64_t deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TTable& table = *window.W().T;
    if (table.RecordCount() < 2) {
      table.Close();
      copy.Refresh();
      window.ChooseAndPaint(copy.path());
    }
    deleted += TimedDeleteMidTable(window, state);
  }
  if (deleted != state.iterations() || window.errors > 0) state.SkipWithError("a delete failed");
}

// The first Ctrl+Delete after choosing a packed table: the change needs the
// chain that opening only assumed, walked on a thread of its own since the
// table opened. At once, it waits for the rest of that walk; after a pause
// as short as a person's (a quarter of a second), it should not. Each run
// deletes from a fresh copy.
void FirstCtrlDelete(benchmark::State& state, std::chrono::milliseconds pause) {
  const std::string cached = Table(state);
  if (cached.empty()) return;
  TableCopy copy(cached);
  Window window;
  int64_t deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (window.W().T->Active()) window.W().T->Close();
    copy.Refresh();
    window.ChooseAndPaint(copy.path());
    std::this_thread::sleep_for(pause);
    deleted += TimedDeleteMidTable(window, state);
  }
  if (deleted != state.iterations() || window.errors > 0) state.SkipWithError("a delete failed");
}
void BM_FirstCtrlDeleteConfirmed(benchmark::State& state) {
  FirstCtrlDelete(state, std::chrono::milliseconds(0));
}
void BM_FirstCtrlDeleteAfterAPause(benchmark::State& state) {
  FirstCtrlDelete(state, std::chrono::milliseconds(250));
}

// Memory of a fresh window after choosing the table and Ctrl+End.
void BM_RssAfterCtrlEnd(benchmark::State& state) {
  const std::string path = Table(state);
  if (path.empty()) return;
  Window window;
  for (auto _ : state) {
    window.ChooseAndPaint(path);
    window.GridKey(Qt::Key_End, Qt::ControlModifier);
    window.Paint();
  }
  state.counters["rss_mb"] = RssMb();
}

// "Import file…" and "Export value…" of a binary value of N MB, against
// `cp` of the same file in the same run; the window's peak memory above
// what it held before, which the value must not multiply.
void BM_LargeBinaryImportExport(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("lorvane-large-value-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string table = (dir / "big.db").string();
  paradox::TableSpec spec;
  // Second argument 1: the binary field is the one the editor panel shows.
  const bool shown = state.range(1) != 0;
  spec.fields = {{"Note", paradox::FieldType::kMemo, 20}, {"Data", paradox::FieldType::kBinary, 20}};
  if (shown) std::swap(spec.fields[0], spec.fields[1]);
  std::unique_ptr<paradox::Table> engine;
  paradox::OpenOptions writable;
  writable.writable = true;
  if (!paradox::CreateTable(table, spec).ok() || !paradox::Table::Open(table, writable, &engine).ok() ||
      !engine->AppendRecord({{shown ? 1 : 0, "a note"}, {shown ? 0 : 1, "small"}}).ok()) {
    state.SkipWithError("could not build the table");
    return;
  }
  engine.reset();
  const std::string in = (dir / "in.bin").string(), out = (dir / "out.bin").string(), copy = (dir / "copy.bin").string();
  {
    std::ofstream f(in, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (int64_t mb = 0; mb < state.range(0); ++mb) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + mb);
      f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  Window window;
  window.ChooseAndPaint(table);
  TValueTarget target;
  target.place = TValuePlace::Grid;
  target.table = window.W().T;
  target.record = 0;
  target.field = QStringLiteral("Data");
  target.widget = window.W().dbG;
  const double before = RssMb();
  ResetPeak();
  double window_s = 0, cp_s = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    ImportFileFrom(target, QString::fromStdString(in));
    window.Paint();
    window.next_file = QString::fromStdString(out);
    ExportValue(target);
    const auto t1 = std::chrono::steady_clock::now();
    const std::string cp = "cp " + in + " " + copy + " && cp " + copy + " " + out + ".cp && sync";
    if (std::system(cp.c_str()) != 0) state.SkipWithError("cp failed");
    const auto t2 = std::chrono::steady_clock::now();
    window_s += std::chrono::duration<double>(t1 - t0).count();
    cp_s += std::chrono::duration<double>(t2 - t1).count();
  }
  if (window.errors > 0 || fs::file_size(out) != fs::file_size(in)) state.SkipWithError("the value did not move whole");
  state.counters["x_cp"] = cp_s > 0 ? window_s / cp_s : 0;
  state.counters["peak_over_start_mb"] = StatusMb("VmHWM:") - before;
  fs::remove_all(dir);
}
BENCHMARK(BM_LargeBinaryImportExport)->Args({64, 0})->Args({250, 0})->Args({64, 1})->Args({250, 1})->Unit(benchmark::kMillisecond)->Iterations(2);

// The 10,000,000-record table takes long to build the first time.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ChooseTableToPaintedGrid)->Apply(Sizes);
BENCHMARK(BM_CtrlEnd)->Apply(Sizes);
BENCHMARK(BM_CtrlDeleteConfirmed)->Apply(Sizes);
BENCHMARK(BM_FirstCtrlDeleteConfirmed)->Apply(Sizes)->Iterations(5);
BENCHMARK(BM_FirstCtrlDeleteAfterAPause)->Apply(Sizes)->Iterations(5);
BENCHMARK(BM_RssAfterCtrlEnd)->Apply(Sizes)->Iterations(1);

}  // namespace
