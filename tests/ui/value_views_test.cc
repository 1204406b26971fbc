// The window's views of a value: the hex view in place of the memo editor,
// and reading the table in another code page from the "Code page" menu.
#include <QAction>
#include <QMenu>

#include "controls/db_hex_view.h"
#include "controls/db_image.h"
#include "controls/db_memo.h"
#include "controls/find_bar.h"
#include "controls/panel.h"
#include "dataaccess/field.h"
#include "dataaccess/table.h"
#include "mainwindow/code_page_menu.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/editor_menu.h"
#include "mainwindow/grid_menu.h"
#include "mainwindow/memo_find.h"
#include "mainwindow/picture_zoom.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::WindowTest;

class ValueViewsTest : public WindowTest {
 protected:
  void TearDown() override {
    for (const std::string& path : opened_) Session.SetTableCodePage(QString::fromStdString(path), 0);
    WindowTest::TearDown();
  }
  void Open(const std::string& path) {
    opened_.push_back(path);
    ChooseTable(path);
    ASSERT_TRUE(W().T->Active());
  }
  void Select(const QString& field) { W().SelectEditorField(W().T->FieldDefs().Find(field)); }
  // The menu's entry for `page`, or nullptr.
  static QAction* PageAction(QMenu& menu, uint16_t page) {
    for (QAction* a : menu.actions()) {
      if (a->data().toInt() == page) return a;
    }
    return nullptr;
  }
  std::vector<std::string> opened_;
};

TEST_F(ValueViewsTest, CodePageMenuSuggestsAndReopensNote1251) {
  REQUIRE_COPY(path, "paradoxdriver/db-at-ea01cc0e/NOTE1251.DB");
  const std::string header_before = testing_support::ReadFileBytes(path);
  Open(path);
  EXPECT_EQ(W().T->CodePage(), 1252);  // 936 has no table: the stand-in
  std::unique_ptr<QMenu> menu(W().CodePages->Menu(&W()));
  EXPECT_EQ(menu->title(), "Code page");
  EXPECT_EQ(menu->actions().first()->text(), "The header says 936 (not supported)");
  QAction* cyrillic = PageAction(*menu, 1251);
  ASSERT_NE(cyrillic, nullptr);
  EXPECT_EQ(cyrillic->text(), "1251  Windows Cyrillic (suggested)");
  EXPECT_TRUE(PageAction(*menu, 1252)->isChecked());
  EXPECT_EQ(PageAction(*menu, 1252)->text(), "1252  Windows Western European");
  EXPECT_EQ(PageAction(*menu, 936), nullptr);

  W().T->MoveTo(1);
  cyrillic->trigger();
  ASSERT_TRUE(errors_.empty()) << errors_[0].text.toStdString();
  EXPECT_EQ(W().T->CodePage(), 1251);
  EXPECT_EQ(W().T->RecNo(), 1);
  EXPECT_FALSE(W().dbM->isHidden());
  W().T->MoveTo(0);
  EXPECT_TRUE(W().dbM->toPlainText().startsWith(QString::fromUtf8("При разработке")))
      << W().dbM->toPlainText().toStdString();
  menu.reset(W().CodePages->Menu(&W()));
  EXPECT_TRUE(PageAction(*menu, 1251)->isChecked());

  // Text typed now is stored in 1251; the header still says 936.
  W().T->Edit();
  W().T->FieldByName("Note")->SetAsString(QString::fromUtf8("Жук"));
  W().T->Post();
  EXPECT_EQ(W().T->FieldByName("Note")->AsBytes(), QByteArray("\xC6\xF3\xEA"));
  EXPECT_EQ(testing_support::ReadFileBytes(path).substr(0, 0x80), header_before.substr(0, 0x80));

  // Chosen again in this run, the table keeps the page.
  ChooseTable(path);
  EXPECT_EQ(W().T->CodePage(), 1251);
}

TEST_F(ValueViewsTest, ACorrectTableGetsNoSuggestion) {
  REQUIRE_COPY(path, "paradoxdriver/db/CUSTOMER.DB");
  Open(path);
  std::unique_ptr<QMenu> menu(W().CodePages->Menu(&W()));
  EXPECT_EQ(menu->actions().first()->text(), "The header says 1252");
  for (QAction* a : menu->actions()) EXPECT_FALSE(a->text().contains("suggested")) << a->text().toStdString();
  EXPECT_EQ(PageAction(*menu, 1252)->text(), "1252  Windows Western European (header)");
  EXPECT_TRUE(PageAction(*menu, 1252)->isChecked());
  // The page in use again: nothing happens.
  PageAction(*menu, 1252)->trigger();
  EXPECT_EQ(W().T->CodePage(), 1252);
}

TEST_F(ValueViewsTest, HexViewStandsInForTheMemoOnBinaryFieldsOnly) {
  REQUIRE_COPY(path, "paradox-reader/data/testtab.DB");
  Open(path);
  EXPECT_EQ(W().HexView->Action->shortcut(), QKeySequence("Ctrl+H"));
  Select("BYTES");  // binary
  EXPECT_FALSE(W().dbM->isHidden());
  W().HexView->Action->trigger();
  EXPECT_TRUE(W().dbM->isHidden());
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(W().HexView->dbHex->DataField(), "BYTES");
  EXPECT_EQ(W().HexView->dbHex->Bytes(), W().T->FieldByName("BYTES")->AsBytes());
  Select("MEMO");  // text: the memo editor, hex view stays chosen
  EXPECT_FALSE(W().dbM->isHidden());
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  Select("BINARY");  // bytes
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(W().HexView->dbHex->Bytes().size(), 5);
  Select("ALPHA");  // no editor at all
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  EXPECT_TRUE(W().dbM->isHidden());
  Select("BYTES");
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  W().HexView->Action->trigger();  // off: the text view again
  EXPECT_FALSE(W().dbM->isHidden());
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(W().pMemo->Caption(), "BYTES");
}

// Text the binary field refuses keeps the text view, and the entry says so.
TEST_F(ValueViewsTest, HexViewRefusedByPendingTextStaysOff) {
  REQUIRE_COPY(path, "paradox-reader/data/testtab.DB");
  Open(path);
  ShowWindow();
  Select("BYTES");
  W().dbM->setFocus();
  ui_testing::Press(W().dbM, 0, QString::fromUtf8("Ж"));  // not a byte
  W().HexView->Action->trigger();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_FALSE(W().dbM->isHidden());
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  EXPECT_FALSE(W().HexView->Action->isChecked());
}

TEST_F(ValueViewsTest, OleValueShownInTheHexViewFromItsCell) {
  REQUIRE_COPY(path, "paradoxdriver/fields/ole.db");
  Open(path);
  W().HexView->ShowField(W().T->FieldDefs().Find("OLE"));
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_TRUE(W().HexView->dbHex->IsReadOnly());
  EXPECT_EQ(W().HexView->dbHex->Bytes().size(), 365928);
  EXPECT_EQ(W().pMemo->Caption(), "OLE");
  EXPECT_EQ(W().pMemo->Hint(), "Paradox OLE field");
  // Off: an OLE field shows nothing again, as without the hex view.
  W().HexView->Action->trigger();
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  EXPECT_TRUE(W().dbM->isHidden());
  EXPECT_EQ(W().pMemo->Caption(), "");
  // On again with the grid on the OLE column: shown in the hex view.
  W().dbG->SetSelectedField(W().T->FieldByName("OLE"));
  W().HexView->Action->trigger();
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(W().HexView->dbHex->DataField(), "OLE");
  Select("Id");
  EXPECT_TRUE(W().HexView->dbHex->isHidden());
  Select("OLE");
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_TRUE(W().dbM->isHidden());
}

TEST_F(ValueViewsTest, GridMenuOffersTheHexViewOfItsCellAndTheCodePages) {
  REQUIRE_COPY(path, "paradoxdriver/fields/ole.db");
  Open(path);
  TColumn* ole = W().dbG->Columns(1);
  ASSERT_EQ(ole->FieldName, "OLE");
  QMenu menu;
  W().GridMenu->Fill(menu, 0, ole);
  QAction* hex = nullptr;
  bool code_pages = false;
  for (QAction* a : menu.actions()) {
    if (a->text() == "Hex view") hex = a;
    if (a->menu() && a->menu()->title() == "Code page") code_pages = true;
  }
  EXPECT_TRUE(code_pages);
  ASSERT_NE(hex, nullptr);
  hex->trigger();
  EXPECT_FALSE(W().HexView->dbHex->isHidden());
  EXPECT_EQ(W().HexView->dbHex->DataField(), "OLE");
  QMenu id_menu;
  W().GridMenu->Fill(id_menu, 0, W().dbG->Columns(0));
  for (QAction* a : id_menu.actions()) EXPECT_NE(a->text(), "Hex view");
}

TEST_F(ValueViewsTest, PictureMenuFitsAndGoesBackToNaturalSize) {
  REQUIRE_COPY(path, "rparadox/extdata/biolife.db");
  Open(path);
  Select("Graphic");
  QMenu menu;
  W().ValueMenu->Fill(menu, W().EditorMenu->Target(TValuePlace::Picture, W().DBI));
  ASSERT_TRUE(menu.actions().contains(W().PictureZoom->FitAction));
  W().PictureZoom->FitAction->trigger();
  EXPECT_TRUE(W().DBI->FitToWindow());
  W().T->MoveTo(3);  // the choice stays with the next record
  EXPECT_TRUE(W().DBI->FitToWindow());
  for (QAction* a : menu.actions()) {
    if (a->text().startsWith("Natural size")) a->trigger();
  }
  EXPECT_FALSE(W().DBI->FitToWindow());
  EXPECT_FALSE(W().PictureZoom->FitAction->isChecked());
  EXPECT_DOUBLE_EQ(W().DBI->Scale(), 1.0);
}

TEST_F(ValueViewsTest, ViewKeysWorkFromTheGrid) {
  REQUIRE_COPY(path, "rparadox/extdata/biolife.db");
  Open(path);
  ShowWindow();
  // The grid leaves these keys alone; the window acts on the editor panel.
  using ui_testing::Press;
  const int notes = W().T->FieldDefs().IndexOf("Notes"), graphic = W().T->FieldDefs().IndexOf("Graphic");
  ClickCell(0, notes);
  Press(W().dbG, Qt::Key_F, QStringLiteral("\x06"), Qt::ControlModifier);
  EXPECT_FALSE(W().MemoFind->findBar->isHidden());
  ClickCell(0, graphic);
  ASSERT_FALSE(W().DBI->isHidden());
  EXPECT_TRUE(W().MemoFind->findBar->isHidden());  // it goes with the memo editor
  Press(W().dbG, Qt::Key_Plus, QStringLiteral("+"), Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(W().DBI->Scale(), 1.25);
  Press(W().dbG, Qt::Key_Minus, QStringLiteral("-"), Qt::ControlModifier);
  Press(W().dbG, Qt::Key_Minus, QStringLiteral("-"), Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(W().DBI->Scale(), 0.8);
  Press(W().dbG, Qt::Key_0, QStringLiteral("0"), Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(W().DBI->Scale(), 1.0);
  // Without a picture shown, the zoom keys change nothing.
  ClickCell(0, notes);
  Press(W().dbG, Qt::Key_Plus, QStringLiteral("+"), Qt::ControlModifier);
  ClickCell(0, graphic);
  EXPECT_DOUBLE_EQ(W().DBI->Scale(), 1.0);
}

}  // namespace
