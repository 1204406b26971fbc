// A record edit that cannot be stored: the typed text survives every click
// and key, one failure shows one error box, and the grid, the edit mark and
// the editor keep speaking of the same record.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "paradox/paradox_table.h"
#include "tests/ui/window_fixture.h"

namespace {

using ui_testing::Press;
using ui_testing::WindowTest;

void Type(QWidget* w, const QString& text) {
  for (QChar ch : text) Press(w, Qt::Key_unknown, QString(ch));
}

class FailedStore : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ShowWindow();
  }
  int Column(const QString& name) {
    for (int i = 0; i < W().dbG->ColumnCount(); ++i)
      if (W().dbG->Columns(i)->FieldName.compare(name, Qt::CaseInsensitive) == 0) return i;
    ADD_FAILURE() << "no column " << name.toStdString();
    return 0;
  }
  QString Mark(int row) {
    return W().dbG->model()->headerData(row, Qt::Vertical).toString();
  }
  // Grid, edit mark, table and editor all on `row`, the editor holding `text`.
  void ExpectEditing(int row, const QString& field, const QString& text) {
    EXPECT_EQ(W().T->State(), dsEdit);
    EXPECT_EQ(W().T->RecNo(), row);
    EXPECT_EQ(W().dbG->currentIndex().row(), row);
    EXPECT_EQ(W().dbG->selectionModel()->selectedIndexes().value(0).row(), row);
    EXPECT_EQ(W().dbG->SelectedIndex(), Column(field));
    EXPECT_EQ(Mark(row), QString::fromUtf8("✎"));
    EXPECT_EQ(W().dbM->DataField(), field);
    EXPECT_FALSE(W().dbM->isHidden());
    EXPECT_EQ(W().dbM->toPlainText(), text);
  }
  // Exactly one error box since the last call, with `text`.
  void ExpectOneBox(const QString& text) {
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].title, QStringLiteral("Lorvane"));
    EXPECT_EQ(errors_[0].text, text);
    errors_.clear();
  }
};

// memo.db without its .MB: values held in the record still read, but one
// that needs the .MB cannot be stored.
std::string WithoutBlobFile(const std::string& db) {
  QFile::remove(QString::fromStdString(db.substr(0, db.size() - 2) + "mb"));
  return db;
}

TEST_F(FailedStore, TypedTextSurvivesClicksKeysAndClosingOneBoxEach) {
  REQUIRE_COPY(customer, "paradoxdriver/db/CUSTOMER.DB");  // code page 1252
  REQUIRE_COPY(testtab, "paradox-reader/data/testtab.DB");   // BINARY is a bytes field
  REQUIRE_COPY(memo, "paradoxdriver/fields/memo.db");
  QDir().mkpath(QString::fromStdString(dir_.File("shared")));
  const std::string shared =
      testing_support::CopyTable(testing_support::SamplePath("paradoxdriver/fields/memo.db"),
                                 dir_.File("shared"));
  const QString long_text(300, QLatin1Char('x'));
  struct Case {
    const char* what;
    std::string table;
    const char* field;
    int row;        // the record edited
    int other_row;  // the record clicked next
    bool replace;   // the typed text replaces the value (else it is added)
    QString typed;
    bool field_refuses;  // the field refuses the text (else the engine refuses the record)
    bool reader;         // another program reads the table meanwhile
    const char* error;
  };
  const Case kCases[] = {
      {"code page", customer, "Comments", 1, 4, false, QString::fromUtf8(" Ж."), true, false,
       "Field 'Comments' cannot store this text in code page 1252: Character 'Ж' (U+0416) cannot "
       "be stored in code page 1252."},
      {"hex", testtab, "BINARY", 0, 2, true, "ZZ", true, false,
       "Invalid byte 'ZZ' in field 'BINARY': write each byte as two hexadecimal digits."},
      {"engine: .MB missing", WithoutBlobFile(memo), "MEMO", 1, 0, true, long_text, false, false,
       "BLOB file memo.mb is missing."},
      {"engine: locked by a reader", shared, "MEMO", 0, 1, false, "Z", false, true,
       "Table memo is locked by another program."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ChooseTable(c.table);
    std::unique_ptr<paradox::Table> reader;
    if (c.reader) {
      ASSERT_TRUE(paradox::Table::Open(c.table, {}, &reader).ok());
    }
    const int column = Column(QString::fromUtf8(c.field));
    const QString field = W().dbG->Columns(column)->FieldName;
    ClickCell(c.row, column);
    ASSERT_EQ(W().dbM->DataField(), field);
    W().dbM->setFocus();
    if (c.replace) W().dbM->selectAll();
    else W().dbM->moveCursor(QTextCursor::End);
    const QString stored = W().dbM->toPlainText();
    errors_.clear();
    Type(W().dbM, c.typed);
    const QString text = c.replace ? c.typed : stored + c.typed;
    ExpectEditing(c.row, field, text);
    ASSERT_TRUE(errors_.empty()) << errors_[0].text.toStdString();

    // Another row: one box, and nothing of the click happens.
    ClickCell(c.other_row, column);
    ExpectOneBox(QString::fromUtf8(c.error));
    ExpectEditing(c.row, field, text);
    EXPECT_TRUE(W().dbM->hasFocus());

    // The same cell again: no reload, no box.
    ClickCell(c.row, column);
    EXPECT_TRUE(errors_.empty());
    ExpectEditing(c.row, field, text);

    // Another cell of the row: text the field refuses keeps the editor, and
    // the grid's column, where they are (the Enter that closes the box
    // changes nothing then); text the field took is in the record.
    ClickCell(c.row, 0);
    if (c.field_refuses) {
      ExpectOneBox(QString::fromUtf8(c.error));
      ExpectEditing(c.row, field, text);
      Press(W().dbG, Qt::Key_Return);
      EXPECT_TRUE(errors_.empty());
    }
    EXPECT_TRUE(errors_.empty());
    ClickCell(c.row, column);
    ExpectEditing(c.row, field, text);

    // An arrow key: one box, the grid stays.
    Press(W().dbG, c.other_row > c.row ? Qt::Key_Down : Qt::Key_Up);
    ExpectOneBox(QString::fromUtf8(c.error));
    ExpectEditing(c.row, field, text);

    // Closing: one box, the window stays.
    EXPECT_FALSE(W().close());
    ExpectOneBox(QString::fromUtf8(c.error));
    ExpectEditing(c.row, field, text);

    // Esc drops the edit on purpose; Ctrl+Z right after brings it back as a new edit.
    Press(W().dbM, Qt::Key_Escape);
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(W().dbM->toPlainText(), stored);
    Press(W().dbM, Qt::Key_Z, QString(), Qt::ControlModifier);
    ExpectEditing(c.row, field, text);
    Press(W().dbG, Qt::Key_Escape);
    EXPECT_EQ(W().T->State(), dsBrowse);
    EXPECT_EQ(W().dbM->toPlainText(), stored);
    EXPECT_TRUE(errors_.empty());
  }
}

}  // namespace
