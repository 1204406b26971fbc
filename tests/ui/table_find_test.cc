// Find in table, driven through the window: the bar, its keys and the
// grid's menu entry; a match moves record and column as a click does, and
// a memo match shows in the memo's own find bar; progress, Cancel, "Text
// not found", and an edit that is stored first (or refused, which stops
// the search).
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "controls/db_memo.h"
#include "controls/find_bar.h"
#include "controls/search_bar.h"
#include "dataaccess/table.h"
#include "mainwindow/grid_menu.h"
#include "mainwindow/memo_find.h"
#include "mainwindow/table_find.h"
#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Press;
using ui_testing::WindowTest;

constexpr int kRecords = 6000;
constexpr int kDeep = 5321;  // the record whose memo is long
// "Ştiinţă" in code page 1250, after two CR LF lines in the long memo.
const std::string kLongMemo = std::string(60, '-') + "\r\nsecond line\r\nthe \xAA" "tiin\xFE\xE3 of it" + std::string(200, '.');
constexpr int kMatchAt = 60 + 1 + 11 + 1 + 4;  // characters before it as the editor shows them

class TableFind : public WindowTest {
 protected:
  // Id, Name ("Name i") and Notes ("note i", one long memo at kDeep) in
  // code page 1250.
  std::string LargeTable() {
    const std::string path = dir_.File("people.db");
    paradox::TableSpec layout;
    layout.code_page = 1250;
    layout.fields = {{"Id", paradox::FieldType::kLong, 0},
                   {"Name", paradox::FieldType::kAlpha, 16},
                   {"Notes", paradox::FieldType::kMemo, 20}};
    EXPECT_TRUE(paradox::CreateTable(path, layout).ok());
    std::unique_ptr<paradox::Table> t;
    paradox::OpenOptions writable;
    writable.writable = true;
    EXPECT_TRUE(paradox::Table::Open(path, writable, &t).ok());
    std::vector<std::vector<paradox::FieldUpdate>> records;
    for (int i = 0; i < kRecords; ++i) {
      paradox::Value id, name;
      id.kind = paradox::Value::Kind::kInteger;
      id.integer = i;
      name.kind = paradox::Value::Kind::kText;
      name.bytes = "Name " + std::to_string(i);
      std::string id_raw, name_raw;
      EXPECT_TRUE(paradox::EncodeField(t->fields()[0], id, &id_raw).ok());
      EXPECT_TRUE(paradox::EncodeField(t->fields()[1], name, &name_raw).ok());
      records.push_back({{0, id_raw}, {1, name_raw}, {2, i == kDeep ? kLongMemo : "note " + std::to_string(i)}});
    }
    EXPECT_TRUE(t->AppendRecords(records).ok());
    return path;
  }
  void OpenLarge() {
    ShowWindow();
    ChooseTable(LargeTable());
    ASSERT_TRUE(W().T->Active());
    app_.ProgressHook = [this](qint64 done, qint64 total) {
      EXPECT_LE(done, total);
      return ++progress_steps_ != cancel_at_;
    };
  }
  bool FindNext(const QString& text) {
    Bar().TextBox()->setText(text);
    return W().TableFind->FindNext();
  }
  TSearchBar& Bar() { return *W().TableFind->findBar; }
  QString Column() { return W().dbG->SelectedField() ? W().dbG->SelectedField()->FieldName() : QString(); }

  int progress_steps_ = 0;
  int cancel_at_ = 0;  // 0: never
};

TEST_F(TableFind, MovesToTheRecordAndColumnOfEachKindOfField) {
  OpenLarge();
  struct Case {
    QString text;
    int record;
    const char* column;
  } cases[] = {
      {"name 17", 17, "Name"},  // from the first record on: 17 before 170
      {"4000", 4000, "Id"},
      {"NOTE 2999", 2999, "Notes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    W().T->First();
    W().dbG->SetSelectedField(W().T->Fields(0));
    ASSERT_TRUE(FindNext(c.text));
    EXPECT_EQ(W().T->RecNo(), c.record);
    EXPECT_EQ(Column(), QString::fromLatin1(c.column));
    // The editor panel follows the column, as a click on the cell makes it.
    EXPECT_EQ(!W().dbM->isHidden(), std::string(c.column) == "Notes");
    EXPECT_EQ(Bar().Status(), QString());
  }
  EXPECT_TRUE(errors_.empty());
}

// The memo deep in the table: its record and the memo editor, whose own
// find bar shows the match selected (the Romanian text typed in another
// case and with comma forms the table's page writes with cedillas).
TEST_F(TableFind, ShowsAMemoMatchDeepInTheTableInTheMemoFindBar) {
  OpenLarge();
  ASSERT_TRUE(FindNext(QStringLiteral("\u0218TIIN\u021A\u0102")));
  EXPECT_EQ(W().T->RecNo(), kDeep);
  EXPECT_EQ(Column(), QStringLiteral("Notes"));
  ASSERT_FALSE(W().dbM->isHidden());
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("Notes"));
  const QTextCursor selected = W().dbM->textCursor();
  EXPECT_EQ(selected.selectionStart(), kMatchAt);
  EXPECT_EQ(selected.selectedText(), QStringLiteral("\u015Etiin\u0163\u0103"));
  TFindBar& memo_bar = *W().MemoFind->findBar;
  EXPECT_TRUE(memo_bar.isVisible());
  EXPECT_EQ(memo_bar.TextBox()->text(), QStringLiteral("\u015Etiin\u0163\u0103"));
  // The table's bar keeps the keys: Enter goes on through the table.
  EXPECT_TRUE(Bar().TextBox()->hasFocus());
  EXPECT_GE(progress_steps_, 1);
}

TEST_F(TableFind, NextAndPreviousGoRoundTheTable) {
  OpenLarge();
  // "note 599" is in records 599 and 5990 to 5999.
  ASSERT_TRUE(FindNext("note 599"));
  EXPECT_EQ(W().T->RecNo(), 599);
  Press(Bar().TextBox(), Qt::Key_Return);
  EXPECT_EQ(W().T->RecNo(), 5990);
  Press(Bar().TextBox(), Qt::Key_Return, QString(), Qt::ShiftModifier);
  EXPECT_EQ(W().T->RecNo(), 599);
  ASSERT_TRUE(W().TableFind->FindPrevious());  // round the start
  EXPECT_EQ(W().T->RecNo(), 5999);
  ASSERT_TRUE(W().TableFind->FindNext());  // round the end
  EXPECT_EQ(W().T->RecNo(), 599);
}

TEST_F(TableFind, SaysWhenNothingIsFoundOrTheSearchIsCancelled) {
  OpenLarge();
  W().T->MoveTo(10);
  EXPECT_FALSE(FindNext("absent"));
  EXPECT_EQ(Bar().Status(), QStringLiteral("Text not found"));
  EXPECT_EQ(W().T->RecNo(), 10);
  EXPECT_GT(progress_steps_, 1);

  cancel_at_ = 1;
  progress_steps_ = 0;
  EXPECT_FALSE(FindNext(QStringLiteral("\u0218tiin\u021B\u0103")));  // would be found
  EXPECT_EQ(Bar().Status(), QStringLiteral("Search cancelled"));
  EXPECT_EQ(progress_steps_, 1);
  EXPECT_EQ(W().T->RecNo(), 10);
  EXPECT_TRUE(errors_.empty());
}

// What was typed is stored before the search, which then finds it; a
// store the table refuses stops the search where it is.
TEST_F(TableFind, StoresTheEditFirstAndStopsWhenItIsRefused) {
  OpenLarge();
  W().T->MoveTo(3);
  W().dbG->SetSelectedField(W().T->FieldByName("Notes"));
  W().SelectEditorField(W().T->FieldDefs().Find("Notes"));
  Press(W().dbM, Qt::Key_Z, QStringLiteral("Z"));
  Press(W().dbM, Qt::Key_Q, QStringLiteral("Q"));
  ASSERT_EQ(W().T->State(), dsEdit);
  ASSERT_TRUE(FindNext("zq"));
  EXPECT_EQ(W().T->State(), dsBrowse);
  EXPECT_EQ(W().T->RecNo(), 3);  // the only match: round the table to itself

  Press(W().dbM, Qt::Key_unknown, QStringLiteral("中"));  // not in code page 1250
  ASSERT_EQ(W().T->State(), dsEdit);
  EXPECT_FALSE(FindNext("note 1"));
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(W().T->State(), dsEdit);
  EXPECT_EQ(W().T->RecNo(), 3);
}

TEST_F(TableFind, OpensFromItsKeyAndFromTheGridMenu) {
  OpenLarge();
  EXPECT_FALSE(Bar().isVisible());
  Press(&W(), Qt::Key_F, QString(), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(Bar().isVisible());
  EXPECT_TRUE(Bar().TextBox()->hasFocus());
  Press(Bar().TextBox(), Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());

  QMenu menu;
  W().GridMenu->Fill(menu, 0, W().dbG->Columns(1));
  QAction* find = nullptr;
  for (QAction* a : menu.actions())
    if (a->text().startsWith(QStringLiteral("Find in table…"))) find = a;
  ASSERT_NE(find, nullptr);
  find->trigger();
  EXPECT_TRUE(Bar().isVisible());
}

}  // namespace
