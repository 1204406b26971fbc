#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/edit.h"
#include "controls/panel.h"
#include "dataaccess/table.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/value_actions.h"
#include "mainwindow/value_menu.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

class ValueActions : public WindowTest {
 protected:
  // A right click on `control`; returns the menu's entries (disabled ones
  // marked "(off)") and triggers the entry `choose` when given.
  QStringList RightClick(QWidget* control, const QString& choose = QString()) {
    QStringList entries;
    bool chosen = false;
    app_.PopupMenuHook = [&](QMenu& menu) {
      for (QAction* a : menu.actions()) {
        if (a->isSeparator()) continue;
        entries << a->text() + (a->isEnabled() ? "" : " (off)");
        if (a->text() == choose && a->isEnabled()) {
          a->trigger();
          chosen = true;
        }
      }
    };
    auto* scrolling = qobject_cast<QAbstractScrollArea*>(control);
    QWidget* target = scrolling ? scrolling->viewport() : control;
    const QPoint at = control == W().dbG ? cell_center_ : QPoint(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    app_.PopupMenuHook = nullptr;
    if (!choose.isEmpty()) {
      EXPECT_TRUE(chosen) << "no enabled entry " << choose.toStdString();
    }
    return entries;
  }
  // A right click on the grid cell of record `row`, column `column`.
  QStringList RightClickCell(int row, int column, const QString& choose = QString()) {
    TDBGrid& grid = *W().dbG;
    grid.ScrollToRecord(row);
    cell_center_ = grid.visualRect(grid.RecordIndex(row, column)).center();
    return RightClick(&grid, choose);
  }
  QPoint cell_center_;
  void Select(const char* field) { W().SelectEditorField(W().T->FieldDefs().Find(QString::fromUtf8(field))); }
  QByteArray Value(const char* field) { return W().T->FieldByName(QString::fromUtf8(field))->AsBytes(); }
  // The target of a grid cell: `field` of record `record`.
  TValueTarget Cell(int record, const char* field) {
    TValueTarget t;
    t.place = TValuePlace::Grid;
    t.table = W().T;
    t.record = record;
    t.field = QString::fromUtf8(field);
    t.widget = W().dbG;
    return t;
  }
  // Drags `path` over `w` at `at` and drops it there; false when the drag
  // was refused (nothing dropped).
  bool DropFile(QWidget* w, const QPoint& at, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
  }
  QString LastError() const { return errors_.empty() ? QString() : errors_.back().text; }
};

const QString kExport = QStringLiteral("Export value…");
const QString kImport = QStringLiteral("Import file…");
const QString kClear = QStringLiteral("Clear value");
const QString kFind = QStringLiteral("Find…\tCtrl+F");
const QString kWrap = QStringLiteral("Word wrap");
const QString kHex = QStringLiteral("Hex view");
const QString kCodePage = QStringLiteral("Code page");
const QString kUndo = QStringLiteral("Undo last change (off)");  // nothing stored in these tests

TEST_F(ValueActions, EditorPanelMenusOfferTheValueActions) {
  REQUIRE_COPY(memo, "paradox-reader/data/testtab.DB");
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  ChooseTable(memo);
  Select("MEMO");
  const QStringList memo_menu = RightClick(W().dbM);
  // The editor's own editing entries stay, the value's come after them.
  EXPECT_TRUE(memo_menu.filter(QStringLiteral("Select All")).size() == 1) << memo_menu.join('|').toStdString();
  const QStringList memo_entries{kExport, kImport, kClear, kFind, kWrap, kCodePage, kUndo};
  EXPECT_EQ(memo_menu.mid(memo_menu.size() - memo_entries.size()), memo_entries);
  EXPECT_EQ(RightClick(W().pMemo), memo_entries);

  // An empty value has nothing to export or clear.
  W().T->MoveTo(3);
  EXPECT_EQ(RightClick(W().pMemo),
            (QStringList{kExport + " (off)", kImport, kClear + " (off)", kFind, kWrap, kCodePage, kUndo}));

  // Binary: the hex view too, and the same menu on the hex view once on.
  W().T->MoveTo(0);
  Select("BYTES");
  EXPECT_EQ(RightClick(W().pMemo), (QStringList{kExport, kImport, kClear, kFind, kWrap, kHex, kCodePage, kUndo}));
  W().HexView->Action->trigger();
  ASSERT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(RightClick(W().HexView->dbHex), (QStringList{kExport, kImport, kClear, kHex, kCodePage, kUndo}));
  EXPECT_EQ(RightClick(W().pMemo), (QStringList{kExport, kImport, kClear, kHex, kCodePage, kUndo}));
  RightClick(W().HexView->dbHex, kHex);  // off again
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  EXPECT_FALSE(W().dbM->isHidden());

  // A field outside the editor panel: only the table's code page.
  Select("ALPHA");
  EXPECT_EQ(RightClick(W().pMemo), (QStringList{kCodePage, kUndo}));

  ChooseTable(graphic);
  const QStringList picture_entries{kExport, kImport, kClear, QStringLiteral("Fit to window"),
                                    QStringLiteral("Zoom in\tCtrl++"), QStringLiteral("Zoom out\tCtrl+-"),
                                    QStringLiteral("Natural size\tCtrl+0"), kCodePage, kUndo};
  EXPECT_EQ(RightClick(W().DBI), picture_entries);
  EXPECT_EQ(RightClick(W().pMemo), picture_entries);
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
}

// Export, clear, import the exported file: the same bytes come back, and
// the file holds what a user expects of its kind.
TEST_F(ValueActions, ExportThenImportGivesBackTheSameBytes) {
  struct Case {
    const char* table;
    const char* field;
    int record;
    const char* suffix;
  };
  const Case kCases[] = {
      {"paradoxdriver/fields/memo.db", "MEMO", 0, "txt"},
      {"paradoxdriver/db/CUSTOMER.DB", "Comments", 3, "txt"},  // large, CR LF, cp1252
      {"paradoxdriver/fields/graphic240.db", "Graph", 0, "bmp"},
      {"paradoxdriver/fields/ole.db", "OLE", 0, "bin"},
      {"paradox-reader/data/testtab.DB", "BYTES", 0, "bin"},   // binary BLOB
      {"paradox-reader/data/testtab.DB", "BINARY", 0, "bin"},  // bytes field
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.field);
    REQUIRE_COPY(table, c.table);
    ChooseTable(table);
    W().T->MoveTo(c.record);
    const QByteArray before = Value(c.field);
    ASSERT_FALSE(before.isEmpty());
    TField* field = W().T->FieldByName(QString::fromUtf8(c.field));

    const std::string file = dir_.File(std::string("out.") + c.suffix);
    next_file_ = QString::fromStdString(file);
    ExportValue(Cell(c.record, c.field));
    ASSERT_TRUE(errors_.empty()) << LastError().toStdString();
    const QByteArray written = QByteArray::fromStdString(testing_support::ReadFileBytes(file));
    if (field->DataType() == ftGraphic) {
      EXPECT_EQ(written, before.mid(8));
      EXPECT_TRUE(written.startsWith("BM"));
    } else if (field->DataType() == ftMemo) {
      EXPECT_EQ(QString::fromUtf8(written), field->AsString());
    } else {
      EXPECT_EQ(written, before);
    }

    ClearValue(Cell(c.record, c.field));
    EXPECT_TRUE(Value(c.field).isEmpty() || field->IsNull());
    next_file_ = QString::fromStdString(file);
    ImportFile(Cell(c.record, c.field));
    EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(Value(c.field), before);

    // Stored in the table: a fresh open reads the same.
    ChooseTable(table);
    W().T->MoveTo(c.record);
    EXPECT_EQ(Value(c.field), before);
    std::remove(file.c_str());
  }
}

TEST_F(ValueActions, ExportWritesFormattedMemoTextAndHeaderlessPictures) {
  REQUIRE_COPY(fmemo, "paradoxdriver/fields/fmemo.db");
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  ChooseTable(fmemo);
  W().T->MoveTo(1);
  next_file_ = QString::fromStdString(dir_.File("f.txt"));
  ExportValue(Cell(1, "FMEMO"));
  const std::string text = testing_support::ReadFileBytes(dir_.File("f.txt"));
  EXPECT_EQ(text.rfind("0123456789", 0), 0u) << text;
  EXPECT_EQ(QString::fromStdString(text), W().T->FieldByName("FMEMO")->AsString());

  // A graphic value stored without its header goes out as it is.
  ChooseTable(graphic);
  const QByteArray bmp = ui_testing::BmpFile(3, 3);
  W().T->Edit();
  W().T->FieldByName("Graph")->SetAsBytes(bmp);
  W().T->Post();
  next_file_ = QString::fromStdString(dir_.File("g.bmp"));
  ExportValue(Cell(0, "Graph"));
  EXPECT_EQ(QByteArray::fromStdString(testing_support::ReadFileBytes(dir_.File("g.bmp"))), bmp);
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
}

TEST_F(ValueActions, ExportAsksBeforeReplacingAFile) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  ChooseTable(table);
  const std::string file = WriteFile("old.txt", "old");
  const int shown = choosers_shown_;
  for (bool replace : {false, true}) {
    questions_.clear();
    confirm_ = replace;
    next_file_ = QString::fromStdString(file);
    ExportValue(Cell(0, "MEMO"));
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], QStringLiteral("old.txt already exists.\nDo you want to replace it?"));
    EXPECT_EQ(testing_support::ReadFileBytes(file) == "old", !replace);
  }
  // Cancelling the chooser writes nothing.
  questions_.clear();
  ExportValue(Cell(0, "MEMO"));
  EXPECT_EQ(choosers_shown_, shown + 3);
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
}

TEST_F(ValueActions, ImportedTextIsUtf8OrElseTheTablesCodePage) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");  // code page 850: é is 0x82
  ChooseTable(table);
  struct Case {
    const char* what;
    QByteArray file;
    QByteArray stored;
  };
  const Case kCases[] = {
      {"UTF-8, line ends kept", QByteArray("caf\xc3\xa9\nx\r\ny"), QByteArray("caf\x82\nx\r\ny")},
      {"not UTF-8: the code page's bytes", QByteArray("caf\x82\r\n"), QByteArray("caf\x82\r\n")},
      {"empty file empties the value", QByteArray(), QByteArray()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ImportFileFrom(Cell(0, "MEMO"), QString::fromStdString(WriteFile("in.txt", c.file)));
    EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
    EXPECT_EQ(Value("MEMO"), c.stored);
  }
}

TEST_F(ValueActions, ImportFailuresChangeNothing) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  REQUIRE_COPY(fmemo, "paradoxdriver/fields/fmemo.db");
  const std::string folder = dir_.path();
  struct Case {
    std::string table;
    const char* field;
    std::string file;
    const char* error;  // how the error box starts
  };
  const Case kCases[] = {
      {memo, "MEMO", dir_.File("missing.txt"), "Cannot open file"},
      {memo, "MEMO", folder, "Cannot open file"},
      {memo, "MEMO", WriteFile("han.txt", QByteArray("\xe4\xb8\xad")),
       "Field 'MEMO' cannot store this text in code page 850"},
      {graphic, "Graph", WriteFile("text.png", QByteArray("this is not a picture at all")),
       "Bitmap image is not valid."},
      {fmemo, "FMEMO", WriteFile("plain.txt", QByteArray("abc")), "Formatted memo fields cannot"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ChooseTable(c.table);
    const QByteArray before = Value(c.field);
    errors_.clear();
    next_file_ = QString::fromStdString(c.file);
    ImportFile(Cell(0, c.field));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].text.startsWith(QString::fromUtf8(c.error))) << errors_[0].text.toStdString();
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(Value(c.field), before);
  }
}

TEST_F(ValueActions, CancelledImportAndClearChangeNothing) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  ChooseTable(table);
  const QByteArray before = Value("MEMO");
  ImportFile(Cell(0, "MEMO"));  // the chooser answers Cancel
  confirm_ = false;
  ClearValue(Cell(0, "MEMO"));
  EXPECT_EQ(questions_, (std::vector<QString>{QStringLiteral("Clear the value of field MEMO?")}));
  EXPECT_EQ(Value("MEMO"), before);
  EXPECT_EQ(W().T->State(), dsBrowse);
  confirm_ = true;
  ClearValue(Cell(0, "MEMO"));
  EXPECT_TRUE(W().T->FieldByName("MEMO")->IsNull());
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
}

TEST_F(ValueActions, MenuActsOnThePanelsFieldOverTypedText) {
  REQUIRE_COPY(table, "paradoxdriver/fields/memo.db");
  ChooseTable(table);
  ShowWindow();
  Select("MEMO");
  W().dbM->setFocus();
  ui_testing::Press(W().dbM, Qt::Key_X, "x");
  ASSERT_EQ(W().T->State(), dsEdit);
  next_file_ = QString::fromStdString(WriteFile("in.txt", "imported"));
  RightClick(W().dbM, kImport);
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(Value("MEMO"), QByteArray("imported"));
  EXPECT_EQ(W().dbM->toPlainText(), QStringLiteral("imported"));
}

// The editor's own menu keeps the focus in the editor: typed text not yet in
// the record is still what the panel shows, and what goes out.
TEST_F(ValueActions, ExportFromTheEditorWritesTheTypedText) {
  REQUIRE_COPY(table, "paradox-reader/data/testtab.DB");
  ChooseTable(table);
  ShowWindow();
  Select("MEMO");
  W().T->MoveTo(3);  // an empty memo: typing gives it something to export
  W().dbM->setFocus();
  ui_testing::Press(W().dbM, Qt::Key_X, "x");
  ASSERT_EQ(W().T->State(), dsEdit);
  const std::string file = dir_.File("typed.txt");
  next_file_ = QString::fromStdString(file);
  RightClick(W().dbM, kExport);
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
  EXPECT_EQ(testing_support::ReadFileBytes(file), "x");
  // Only written out: the edit is still the user's to store or drop.
  EXPECT_EQ(W().T->State(), dsEdit);
}

// A value the .MB cannot give back still gets its menu, on the editor panel
// and on its cell: there is nothing to export, the rest is offered.
TEST_F(ValueActions, UnreadableValueStillGetsItsMenu) {
  REQUIRE_COPY(table, "paradoxdriver/db/CUSTOMER.DB");
  const std::string mb = table.substr(0, table.size() - 2) + "MB";
  testing_support::WriteFileBytes(mb, testing_support::ReadFileBytes(mb).substr(0, 4096));
  ChooseTable(table);
  ShowWindow();
  Select("Comments");
  W().T->MoveTo(2);  // its memo lies in the part of the .MB cut off
  errors_.clear();
  const QStringList entries{kExport + " (off)", kImport, kClear, kFind, kWrap, kCodePage, kUndo};
  EXPECT_EQ(RightClick(W().dbM).mid(RightClick(W().dbM).size() - entries.size()), entries);
  EXPECT_EQ(RightClick(W().pMemo), entries);
  const int comments = W().T->FieldDefs().IndexOf(QStringLiteral("Comments"));
  EXPECT_EQ(RightClickCell(2, comments).first(), kExport + " (off)");
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
}

TEST_F(ValueActions, GridTargetOfAnotherRecordMovesThereFirst) {
  REQUIRE_COPY(table, "paradox-reader/data/testtab.DB");
  ChooseTable(table);
  ImportFileFrom(Cell(3, "MEMO"), QString::fromStdString(WriteFile("in.txt", "444")));
  EXPECT_EQ(W().T->RecNo(), 3);
  EXPECT_EQ(Value("MEMO"), QByteArray("444"));
  W().T->MoveTo(0);
  EXPECT_EQ(Value("MEMO"), QByteArray("111"));
}

TEST_F(ValueActions, DroppedFilesImportOnThePanelAndTablesOpenOnTheWindow) {
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  REQUIRE_COPY(graphic, "paradoxdriver/fields/graphic240.db");
  ShowWindow();
  const QPoint on_file_bar = W().pFile->geometry().center();
  // A file that is no table, outside the editor panel: refused.
  EXPECT_FALSE(DropFile(&W(), on_file_bar, WriteFile("notes.txt", "text")));
  EXPECT_FALSE(W().T->Active());

  // A table file anywhere else on the window opens as the chooser would.
  EXPECT_TRUE(DropFile(&W(), on_file_bar, memo));
  ASSERT_TRUE(W().T->Active());
  EXPECT_EQ(W().eFile->Text(), QString::fromStdString(memo));
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("MEMO"));

  // On the memo editor: the file becomes the value.
  EXPECT_TRUE(DropFile(W().dbM->viewport(), QPoint(5, 5), WriteFile("in.txt", "dropped")));
  EXPECT_EQ(Value("MEMO"), QByteArray("dropped"));
  EXPECT_EQ(W().T->State(), dsBrowse);

  // On the picture, also with a table file's name: a picture goes in, and a
  // file that is none gets the picture chooser's error.
  ChooseTable(graphic);
  const QPoint on_picture = W().DBI->geometry().center() + W().pMain->geometry().topLeft();
  EXPECT_TRUE(DropFile(&W(), on_picture, WriteFile("p.png", ui_testing::PngFile(3, 2))));
  EXPECT_EQ(W().DBI->Picture().size(), QSize(3, 2));
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
  EXPECT_TRUE(DropFile(&W(), on_picture, memo));
  EXPECT_EQ(LastError(), QStringLiteral("Bitmap image is not valid."));
  EXPECT_EQ(W().DBI->Picture().size(), QSize(3, 2));
}

TEST_F(ValueActions, GridCellMenuActsOnTheCellClicked) {
  REQUIRE_COPY(table, "paradox-reader/data/testtab.DB");
  ChooseTable(table);
  ShowWindow();
  const int memo = W().T->FieldDefs().IndexOf(QStringLiteral("MEMO"));
  const int bytes_field = W().T->FieldDefs().IndexOf(QStringLiteral("BINARY"));  // a Y field
  // The editor panel shows the first BLOB field of record 1; the menu goes
  // by the cell.
  // The table's own entries come after the cell's.
  const QString find_entry = QStringLiteral("Find in table…\tCtrl+Shift+F");
  const QString table_entry = QStringLiteral("Export table…");
  const QString check_entry = QStringLiteral("Check table…");
  const QString repair_entry = QStringLiteral("Repair table…");
  EXPECT_EQ(RightClickCell(3, memo),
            (QStringList{kExport + " (off)", kImport, kClear + " (off)", find_entry, table_entry, check_entry, repair_entry, kCodePage, kUndo}));
  EXPECT_EQ(RightClickCell(0, bytes_field),
            (QStringList{kExport, kImport, kClear, kHex, find_entry, table_entry, check_entry, repair_entry, kCodePage, kUndo}));
  EXPECT_EQ(RightClickCell(0, W().T->FieldDefs().IndexOf(QStringLiteral("ALPHA"))),
            (QStringList{find_entry, table_entry, check_entry, repair_entry, kCodePage, kUndo}));

  next_file_ = QString::fromStdString(WriteFile("in.txt", "fourth"));
  RightClickCell(3, memo, kImport);
  EXPECT_TRUE(errors_.empty()) << LastError().toStdString();
  EXPECT_EQ(W().T->RecNo(), 3);
  EXPECT_EQ(Value("MEMO"), QByteArray("fourth"));
  RightClickCell(1, memo, kClear);
  EXPECT_EQ(questions_.back(), QStringLiteral("Clear the value of field MEMO?"));
  EXPECT_EQ(W().T->RecNo(), 1);
  EXPECT_TRUE(W().T->FieldByName(QStringLiteral("MEMO"))->IsNull());
}

TEST_F(ValueActions, ReadOnlyTableRefusesBeforeTheChooser) {
  REQUIRE_COPY(table, "paradoxdriver/fields/graphic240.db");
  WriteProtect(table);
  ChooseTable(table);
  const int shown = choosers_shown_;
  RightClick(W().DBI, kImport);
  EXPECT_EQ(choosers_shown_, shown);
  EXPECT_EQ(LastError(), QStringLiteral("Cannot modify a read-only dataset."));
}

}  // namespace
