// Exporting the open table from the window: the save chooser's file type
// decides between SQLite and CSV, a taken table name is replaced only when
// confirmed, and a cancelled export leaves nothing behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMenu>

#include "mainwindow/grid_menu.h"
#include "mainwindow/table_export_action.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

// The rows of `sql` in the database at `path`, each as "a|b|c".
std::vector<std::string> Query(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // Opened read-only, so a missing file is an error and is not created as an empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and it has to be closed; closing null
    // does nothing.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return rows;
  }
  // The lambda captures nothing, so that it converts to the C callback; the rows reach it through
  // the void pointer instead.
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int n, char** values, char**) {
        std::string row;
        // SQL NULL arrives as a null pointer and is written as NULL: the values 1 and NULL give
        // "1|NULL".
        for (int i = 0; i < n; ++i) row += (i > 0 ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        // Zero goes on to the next row; another value would stop the query.
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}

// Hooks take the place of the save chooser and the progress display. A test sets the answers in
// the fields below, runs the export, then reads what the hooks recorded and what was written to
// disk.
class TableExport : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    app_.SaveFileHook = [this](const QString& suggested, const QStringList& filters, QString* filter) {
      suggested_ = suggested;
      // An index of -1 leaves the caller's filter as it was, as if the user had not touched it.
      if (filter != nullptr && filter_index_ >= 0) *filter = filters.at(filter_index_);
      return save_as_;
    };
    app_.ProgressHook = [this](qint64 done, qint64 total) {
      last_progress_ = {done, total};
      // Returning false asks the export to stop, so with cancel_ set the first report already
      // cancels it.
      return !cancel_;
    };
  }
  // The answers must be in place before ExportTable runs, because the chooser hook reads them
  // during that call.
  void Export(const std::string& file, int filter_index = -1) {
    save_as_ = QString::fromStdString(file);
    filter_index_ = filter_index;
    ExportTable(*W().T);
  }

  QString save_as_, suggested_;
  int filter_index_ = -1;
  bool cancel_ = false;
  // Starts at -1, which no real count gives, so a missing report cannot pass for one of zero rows.
  std::pair<qint64, qint64> last_progress_{-1, -1};
};

TEST_F(TableExport, IntoSqliteWithTheKeyAndReplacingOnlyWhenConfirmed) {
  REQUIRE_COPY(path, "paradoxdriver/db/CUSTOMER.DB");
  ChooseTable(path);
  const std::string out = dir_.File("out.sqlite");
  Export(out);
  EXPECT_EQ(suggested_, QString::fromStdString(dir_.File("CUSTOMER.sqlite")));
  // The last report must be complete: 20 of the 20 rows.
  EXPECT_EQ(last_progress_, (std::pair<qint64, qint64>{20, 20}));
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Query(out, "SELECT count(*) FROM CUSTOMER"), std::vector<std::string>{"20"});
  EXPECT_EQ(Query(out, "SELECT name FROM pragma_table_info('CUSTOMER') WHERE pk = 1"),
            std::vector<std::string>{"CustNo"});

  // The whole file is compared, so a declined replacement may not even rewrite the database with
  // the same rows.
  const std::string before = testing_support::ReadFileBytes(out);
  confirm_ = false;
  Export(out);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "out.sqlite already has a table CUSTOMER. Replace it?");
  EXPECT_EQ(testing_support::ReadFileBytes(out), before);
  confirm_ = true;
  Export(out);
  EXPECT_EQ(questions_.size(), 2u);
  // Still 20 rows, not 40: the confirmed export replaces the table and does not add to it.
  EXPECT_EQ(Query(out, "SELECT count(*) FROM CUSTOMER"), std::vector<std::string>{"20"});
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TableExport, CsvByTheFileTypeOrTheChosenFilter) {
  REQUIRE_COPY(path, "paradox-reader/data/testtab.DB");
  ChooseTable(path);
  // The type in capitals must count as CSV, with no filter chosen.
  Export(dir_.File("named.CSV"));
  Export(dir_.File("bare"), 1);  // the CSV filter, no type typed
  for (const char* name : {"named.CSV", "bare.csv"}) {
    const std::string csv = testing_support::ReadFileBytes(dir_.File(name));
    // The line is cut before the line feed, which leaves the carriage return in the expected text
    // and so checks for CR LF line ends.
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "ID,ALPHA,NUMBER,MONEY,SHORT,LONG,BCD,DATE,TIME,TIMESTAMP,LOGICAL,BINARY,BYTES,MEMO\r")
        << name;
  }
  // The first filter is SQLite, and its type is added to the bare name: "plain" becomes
  // "plain.sqlite".
  Export(dir_.File("plain"), 0);
  EXPECT_EQ(Query(dir_.File("plain.sqlite"), "SELECT count(*) FROM testtab"), std::vector<std::string>{"5"});
  EXPECT_TRUE(errors_.empty());
}

// The CSV choices of the save chooser, and the word when it is done.
TEST_F(TableExport, CsvChoicesAndTheDoneMessage) {
  REQUIRE_COPY(path, "rparadox/extdata/biolife.db");
  ChooseTable(path);
  struct Case {
    int filter;
    const char* file;
    // Stands for the Notes memo column too, as both are kept or left out together.
    bool graphic_column;
    bool plain_bmp;  // values start "Qk", base64 of "BM": no graphic header
  };
  // Filter 1 writes the blobs with their graphic header, 2 leaves the blob columns out, and 3
  // writes the bitmap without that header.
  const Case kCases[] = {{1, "base64.csv", true, false}, {2, "no-blobs.csv", false, false}, {3, "bmp.csv", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // Cleared for each case, so that exactly one message must come from each export.
    informed_.clear();
    Export(dir_.File(c.file), c.filter);
    const std::string csv = testing_support::ReadFileBytes(dir_.File(c.file));
    const std::string header = csv.substr(0, csv.find('\r'));
    EXPECT_EQ(header.find("Graphic") != std::string::npos, c.graphic_column) << header;
    EXPECT_EQ(header.find("Notes") != std::string::npos, c.graphic_column) << header;
    // Graphic is the last column: a value there follows a comma.
    EXPECT_EQ(csv.find(",Qk") != std::string::npos, c.plain_bmp);
    ASSERT_EQ(informed_.size(), 1u);
    // The message gives the file name without its folder. The time taken varies, so the check
    // stops before it.
    EXPECT_TRUE(informed_[0].startsWith(QStringLiteral("Exported 28 rows to %1 in ").arg(c.file)))
        << informed_[0].toStdString();
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TableExport, ACancelledExportLeavesNothingBehind) {
  REQUIRE_COPY(path, "paradoxdriver/db/HERCULES.DB");
  ChooseTable(path);
  cancel_ = true;
  // The snapshot already holds the copied table, so any difference afterwards comes from the two
  // exports, including a partial file left in this folder.
  const auto before = testing_support::ReadFolder(dir_.path());
  Export(dir_.File("new.sqlite"));
  Export(dir_.File("new.csv"));
  EXPECT_EQ(testing_support::ReadFolder(dir_.path()), before);

  // Into files that were there: the database keeps only its own table, the
  // CSV its old text.
  cancel_ = false;
  // This export runs to its end, so the database has a HERCULES table before the CUSTOMER export
  // into it is cancelled.
  Export(dir_.File("old.sqlite"));
  testing_support::WriteFileBytes(dir_.File("old.csv"), "old text\n");
  REQUIRE_COPY(other, "paradoxdriver/db/CUSTOMER.DB");
  ChooseTable(other);
  cancel_ = true;
  Export(dir_.File("old.sqlite"));
  Export(dir_.File("old.csv"));
  EXPECT_EQ(Query(dir_.File("old.sqlite"), "SELECT name FROM sqlite_master WHERE type = 'table'"),
            std::vector<std::string>{"HERCULES"});
  EXPECT_EQ(testing_support::ReadFileBytes(dir_.File("old.csv")), "old text\n");
  // Only the CSV asks: the database has no CUSTOMER table to replace, whereas a CSV export would
  // replace the whole file.
  EXPECT_EQ(questions_, std::vector<QString>{"old.csv already exists. Replace it?"});
  EXPECT_TRUE(errors_.empty());
}

// The grid's context menu holds the export, enabled while a table is open.
TEST_F(TableExport, FromTheGridsContextMenu) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  auto export_action = [this](QMenu& menu) -> QAction* {
    // Filled without a column, since the export concerns the whole table. A missing entry gives
    // null, which the callers assert against before using it.
    W().GridMenu->Fill(menu, 0, nullptr);
    for (QAction* a : menu.actions())
      if (a->text() == QStringLiteral("Export table…")) return a;
    return nullptr;
  };
  {
    QMenu menu;
    QAction* action = export_action(menu);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->isEnabled());
  }
  ChooseTable(path);
  // A new menu is filled after the table is opened, so the entry reflects the present state.
  QMenu menu;
  QAction* action = export_action(menu);
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  save_as_ = QString::fromStdString(dir_.File("menu.sqlite"));
  // Runs the export from the action itself, not through the Export helper, so save_as_ is set by
  // hand and the filter index stays at -1.
  action->trigger();
  EXPECT_EQ(Query(dir_.File("menu.sqlite"), "SELECT count(*) FROM memo"), std::vector<std::string>{"2"});

  // An error ends in the error box, not in Qt.
  save_as_ = QString::fromStdString(dir_.File("no-such-folder/menu.sqlite"));
  action->trigger();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].text.startsWith("Cannot export to ")) << errors_[0].text.toStdString();
}

}  // namespace
