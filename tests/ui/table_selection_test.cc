/*
 * Runs the main window through the fixture and checks what the user sees: its design state, the
 * folder the chooser starts in, the controls each kind of table brings up, and the docked layout.
 * Most tests feed a path to ChooseTable, then compare the table component T with the grid, the
 * memo editor, the picture view and the caption panel, which have to agree on one field. The
 * fixture's records, such as errors_ and choosers_shown_, tell whether a dialog appeared. Tests
 * that change a table use a copy of a sample, and a window keeps its state from one choice to the
 * next.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStatusBar>

#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/edit.h"
#include "controls/label.h"
#include "controls/button.h"
#include "controls/panel.h"
#include "controls/splitter.h"
#include "dataaccess/data_source.h"
#include "dataaccess/table.h"
#include "mainwindow/status_line.h"
#include "paradox/file.h"
#include "tableprocs/procedures.h"
#include "picture/picture_formats.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

TEST_F(WindowTest, InitialState) {
  EXPECT_EQ(fMain, &W());
  EXPECT_EQ(W().Caption(), QStringLiteral("Lorvane"));
  EXPECT_EQ(W().WindowState, wsMaximized);
  EXPECT_EQ(W().Bounds(), QRect(306, 196, 608, 623));
  EXPECT_EQ(W().font().family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(W().font().pixelSize(), 11);

  EXPECT_EQ(W().Label1->Caption(), QStringLiteral("Nume tabel:"));
  EXPECT_TRUE(W().Label1->font().bold());
  EXPECT_EQ(W().Label1->font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(W().eFile->Text(), QStringLiteral("*.DB"));
  EXPECT_FALSE(W().eFile->isEnabled());  // display only: no focus, no typing
  EXPECT_EQ(ToQColor(W().eFile->Color()), QColor(236, 233, 216));
  EXPECT_EQ(W().bOpen->Caption(), QStringLiteral("Alege DB"));

  // isHidden() reads the widget's own flag. isVisible() would be false for pMemo too, because the
  // window has not been shown yet.
  EXPECT_TRUE(W().dbG->isHidden());
  EXPECT_TRUE(W().dbM->isHidden());
  EXPECT_TRUE(W().DBI->isHidden());
  EXPECT_FALSE(W().pMemo->isHidden());
  EXPECT_TRUE(W().pMemo->Caption().isEmpty());
  EXPECT_TRUE(W().pMemo->ShowHint());
  EXPECT_FALSE(W().pMemo->ParentShowHint());
  EXPECT_EQ(W().pMemo->BevelOuter(), bvLowered);
  EXPECT_TRUE(W().dbM->DataField().isEmpty());
  EXPECT_TRUE(W().DBI->DataField().isEmpty());
  EXPECT_FALSE(W().T->Active());
  EXPECT_EQ(W().T->TableType, ttParadox);
  EXPECT_TRUE(W().DST->AutoEdit);
  EXPECT_EQ(W().DST->DataSet(), W().T);
  // The whole mask is compared, so an extra option fails here just as a missing one does.
  EXPECT_EQ(W().dbG->Options, unsigned(dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                        dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit));
  EXPECT_TRUE(W().Splitter1->Beveled());
  EXPECT_EQ(W().Splitter1->cursor().shape(), Qt::SplitVCursor);
  EXPECT_EQ(W().od->Filter, QStringLiteral("*.db : Tabele paradox|*.db"));
  EXPECT_EQ(W().od1->Filter, PictureChooserFilter());
  for (TOpenDialog* d : {W().od, W().od1}) EXPECT_EQ(d->Options, unsigned(ofHideReadOnly | ofEnableSizing));
}

// Maximizing must not overwrite the normal geometry: going back gives the same 306, 196, 608 x 623
// that InitialState reads from Bounds().
TEST_F(WindowTest, ShownMaximizedRestoresToDesignBounds) {
  W().Show();
  EXPECT_TRUE(W().isMaximized());
  W().showNormal();
  EXPECT_EQ(W().pos(), QPoint(306, 196));
  EXPECT_EQ(W().size(), QSize(608, 623));
}

// FormShow is called directly, so the window itself need not appear. The file is rewritten for
// each case, and each call has to read it again to give the new folder.
TEST_F(WindowTest, FormShowTakesTheAliasDirectoryInStoredForm) {
  const std::string config = dir_.File("aliases.cfg");
  struct Case {
    std::string path;
    QString initial_dir;
  };
  const Case kCases[] = {
      {dir_.path() + "/", QString::fromStdString(dir_.path())},
      {dir_.path(), QString::fromStdString(dir_.path())},
      {"C:\\DATA\\", QStringLiteral("C:\\DATA")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    testing_support::WriteFileBytes(config, "[BALDUK]\nPATH=" + c.path + "\n");
    env_.Set("LORVANE_ALIASES", config);
    W().FormShow();
    EXPECT_EQ(W().od->InitialDir(), c.initial_dir);
  }
  // No alias: the chooser starts wherever the system puts it.
  env_.Set("LORVANE_ALIASES", dir_.File("none.cfg"));
  // The last case left C:\DATA in the chooser, so an empty result shows that FormShow clears the
  // old folder when it finds no alias. A null QString equals an empty one in this comparison.
  W().FormShow();
  EXPECT_EQ(W().od->InitialDir(), QString());
}

// Covers the connection from Show() to FormShow; the previous test calls FormShow by hand and
// would pass without it.
TEST_F(WindowTest, ShowingTheWindowRunsFormShow) {
  const std::string config = dir_.File("aliases.cfg");
  testing_support::WriteFileBytes(config, "[BALDUK]\nPATH=" + dir_.path() + "/\n");
  env_.Set("LORVANE_ALIASES", config);
  W().Show();
  EXPECT_EQ(W().od->InitialDir(), QString::fromStdString(dir_.path()));
}

// What the user sees after confirming each kind of file in the chooser.
TEST_F(WindowTest, ChoosingATableShowsItsFirstBlobFieldOrNothing) {
  // What to expect after one choice. open and grid are separate because a table can open without a
  // field the editor panel can show: the OLE sample is active while its grid stays hidden.
  struct Case {
    const char* what;
    std::string path;  // empty: the sample is not here
    bool open;
    bool grid;
    const char* memo_field;     // nullptr: memo editor hidden
    const char* picture_field;  // nullptr: picture view hidden
    const char* hint;
  };
  const std::string missing = dir_.File("nosuch.db");
  // The name ends in .db, so only the content can get this file refused.
  const std::string not_table = WriteFile("notes.db", QByteArray("just some text, not a table"));
  // Where a table has several candidate fields, the first in field order wins: testtab shows
  // BINARY although a memo field follows it.
  const std::vector<Case> kCases = {
      {"memo", Copy("paradoxdriver/fields/memo.db"), true, true, "MEMO", nullptr, "Text memo field"},
      {"memo before graphic", Copy("rparadox/extdata/biolife.db"), true, true, "Notes", nullptr,
       "Text memo field"},
      {"graphic", Copy("paradoxdriver/fields/graphic240.db"), true, true, nullptr, "Graph",
       "Bitmap field"},
      {"bytes", Copy("paradoxdriver/fields/bytes.db"), true, true, "BYTES", nullptr,
       "Fixed number of bytes (binary storage)"},
      {"formatted memo", Copy("paradoxdriver/fields/fmemo.db"), true, true, "FMEMO", nullptr,
       "Formatted text memo field"},
      {"bytes before binary and memo", Copy("paradox-reader/data/testtab.DB"), true, true, "BINARY",
       nullptr, "Fixed number of bytes (binary storage)"},
      {"no BLOB field (OLE only)", Copy("paradoxdriver/fields/ole.db"), true, false, nullptr, nullptr,
       nullptr},
      {"no records", Copy("rparadox/extdata/empty.db"), false, false, nullptr, nullptr, nullptr},
      {"encrypted", Copy("paradoxdriver/encrypt/encrypted35.db"), false, false, nullptr, nullptr, nullptr},
      {"missing file", missing, false, false, nullptr, nullptr, nullptr},
      {"not a table", not_table, false, false, nullptr, nullptr, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.path.empty()) continue;  // sample not here
    // A fresh window for each case, since a failed open can leave controls of the previous table
    // showing. The new form is built before the old one is destroyed, so both exist for a moment.
    form_ = std::make_unique<TfMain>();
    ChooseTable(c.path);
    EXPECT_EQ(W().eFile->Text(), QString::fromStdString(c.path));
    EXPECT_EQ(W().T->Active(), c.open);
    EXPECT_EQ(W().dbG->isVisible() || !W().dbG->isHidden(), c.grid);
    EXPECT_EQ(!W().dbM->isHidden(), c.memo_field != nullptr);
    EXPECT_EQ(!W().DBI->isHidden(), c.picture_field != nullptr);
    EXPECT_EQ(W().dbM->DataField(), QString::fromUtf8(c.memo_field ? c.memo_field : ""));
    EXPECT_EQ(W().DBI->DataField(), QString::fromUtf8(c.picture_field ? c.picture_field : ""));
    // At most one of the two names is set in a case; the panel's caption is that name, or empty
    // when neither editor is shown.
    const char* caption = c.memo_field ? c.memo_field : c.picture_field ? c.picture_field : "";
    EXPECT_EQ(W().pMemo->Caption(), QString::fromUtf8(caption));
    EXPECT_EQ(W().pMemo->Hint(), QString::fromUtf8(c.hint ? c.hint : ""));
    EXPECT_EQ(W().pMemo->toolTip(), W().pMemo->Hint());
    if (c.open && c.grid) { EXPECT_GT(W().T->RecordCount(), 0); }
    // This holds for the refused files too: they leave the table closed without an error box. The
    // message after << is evaluated only on failure, so front() is not reached on an empty list.
    EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  }
}

TEST_F(WindowTest, LockedTableIsRefusedSilently) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  std::unique_ptr<paradox::FileLock> lock;
  // The test holds the lock itself, in place of another program. The ASSERT matters: without the
  // lock the table would open and the checks below would mean nothing.
  ASSERT_TRUE(paradox::FileSystem::Default()->Lock(path, paradox::LockKind::kExclusive, &lock).ok());
  ChooseTable(path);
  EXPECT_FALSE(W().T->Active());
  EXPECT_TRUE(W().dbG->isHidden());
  EXPECT_TRUE(errors_.empty());
  // The lock has to go before the second choice, which shows that the refusal leaves the window
  // able to open the same file.
  lock.reset();
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
}

TEST_F(WindowTest, CancellingTheChooserChangesNothing) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  ChooseTable(path);
  ChooseTable("");  // cancelled
  // The cancelled chooser counts as shown, so this proves that the second call got as far as the
  // dialog.
  EXPECT_EQ(choosers_shown_, 2);
  EXPECT_EQ(W().eFile->Text(), QString::fromStdString(path));
  EXPECT_TRUE(W().T->Active());
  EXPECT_FALSE(W().dbG->isHidden());
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("MEMO"));
}

// A failed open hides the grid and unbinds the picture view, but the view, the caption and the
// hint stay as the last table set them. A new window given the same missing file shows none of
// these.
TEST_F(WindowTest, FailedOpenAfterAPictureLeavesThePictureViewVisibleAndUnbound) {
  REQUIRE_COPY(path, "paradoxdriver/fields/graphic240.db");
  ChooseTable(path);
  ASSERT_EQ(W().DBI->DataField(), QStringLiteral("Graph"));
  ChooseTable(dir_.File("nosuch.db"));
  EXPECT_FALSE(W().DBI->isHidden());
  EXPECT_TRUE(W().DBI->DataField().isEmpty());
  EXPECT_TRUE(W().dbG->isHidden());
  EXPECT_EQ(W().pMemo->Caption(), QStringLiteral("Graph"));
  EXPECT_EQ(W().pMemo->Hint(), QStringLiteral("Bitmap field"));
}

TEST_F(WindowTest, ReopeningTheSameTableGoesBackToTheFirstRecord) {
  REQUIRE_COPY(path, "paradoxdriver/db/HERCULES.DB");
  ChooseTable(path);
  // Record numbers start at 0, so this moves to the sixth record, away from the one expected after
  // reopening.
  W().T->MoveTo(5);
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(W().T->RecNo(), 0);
}

TEST_F(WindowTest, RelativeNamesResolveAgainstTheStartingDirectory) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  // The slash at the end is deliberate: DatabaseName must come out without it, while the file box
  // keeps the name as it was chosen, not the resolved path.
  W().od->SetInitialDir(QString::fromStdString(dir_.path()) + "/");
  ChooseTable("memo.db");
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(W().T->DatabaseName(), QString::fromStdString(dir_.path()));
  EXPECT_EQ(W().eFile->Text(), QStringLiteral("memo.db"));
}

TEST(FindFirstBlobField, KeepsTheIndexWhenThereIsNone) {
  // This test has no fixture, and Qt needs its application object before any widget is
  // constructed.
  ui_testing::QtApp();
  TfMain form;
  // A value that a reset to 0 or -1 would visibly change.
  BlobFieldIndex = 3;
  EXPECT_FALSE(FindFirstBlobField());  // closed table: no definitions
  EXPECT_EQ(BlobFieldIndex, 3);
}

}  // namespace

namespace {

TEST_F(WindowTest, DockedLayoutAndSplitterDrag) {
  REQUIRE_COPY(path, "paradoxdriver/fields/memo.db");
  // The status bar sits under everything else.
  const int bar = W().StatusLine->Bar->sizeHint().height();
  // The bar's height depends on style and font, so it is added on top and leaves exactly 596
  // pixels for the rest: 49 for pFile and 547 for pMain.
  W().resize(600, 596 + bar);
  // Qt's own show() keeps the size just set; Show() would maximize the window.
  W().show();
  ChooseTable(path);
  // Layout changes are applied through posted events, so they must be processed before any
  // geometry is read.
  QApplication::processEvents();
  EXPECT_EQ(W().pFile->geometry(), QRect(0, 0, 600, 49));
  EXPECT_EQ(W().pMain->geometry(), QRect(0, 49, 600, 547));
  EXPECT_EQ(W().StatusLine->Bar->geometry(), QRect(0, 596, 600, bar));
  // pMain has a border of one pixel, which leaves 598 x 545 inside. The four heights fill it: 247
  // + 10 + 36 + 252 = 545.
  EXPECT_EQ(W().dbG->geometry(), QRect(1, 1, 598, 247));
  EXPECT_EQ(W().Splitter1->geometry(), QRect(1, 248, 598, 10));
  EXPECT_EQ(W().pMemo->geometry(), QRect(1, 258, 598, 36));
  EXPECT_EQ(W().dbM->geometry(), QRect(1, 294, 598, 252));

  EXPECT_EQ(W().Splitter1->ResizedControl(), W().dbG);
  W().Splitter1->MoveBy(50);
  // 247 + 50 = 297, so the splitter starts at 298 and the caption panel ten pixels lower, at 308.
  EXPECT_EQ(W().dbG->height(), 297);
  EXPECT_EQ(W().pMemo->y(), 308);
  W().Splitter1->MoveBy(-1000);  // never below the splitter's minimum size
  EXPECT_EQ(W().dbG->height(), W().Splitter1->MinSize);
  W().Splitter1->MoveBy(5000);  // and the editor keeps room too
  // QRect::bottom() is top + height - 1, the last row inside the rectangle.
  EXPECT_LE(W().pMemo->geometry().bottom() + W().Splitter1->MinSize, W().pMain->height());

  // A hidden grid takes no room: the caption panel moves up under the splitter.
  W().dbG->hide();
  QApplication::processEvents();
  // 1 is the panel's border, so the splitter now sits where the grid began.
  EXPECT_EQ(W().Splitter1->y(), 1);
}

}  // namespace
