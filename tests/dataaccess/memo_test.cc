#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include "controls/db_memo.h"
#include "dataaccess/data_source.h"
#include "dataaccess/memo_text.h"
#include "tests/dataaccess/table_fixture.h"

using dataaccess_test::ErrorBoxSpy;
using testing_support::TempDir;

namespace {

class MemoTest : public ::testing::Test {
 protected:
  void Bind(const std::string& path, const QString& field) {
    table_.SetTableName(QString::fromStdString(path));
    table_.Open();
    source_.SetDataSet(&table_);
    memo_.SetDataSource(&source_);
    memo_.SetDataField(field);
  }
  void Type(const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(&memo_, &press);
    }
  }
  void LoseFocus() {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&memo_, &out);
  }

  TempDir dir_;
  TTable table_;
  TDataSource source_;
  TDBMemo memo_;
};

TEST_F(MemoTest, ShowsTheBoundFieldOfTheCurrentRecord) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/CUSTOMER.DB");
  Bind(path, "comments");
  table_.MoveTo(2);
  const QString text = memo_.toPlainText();
  EXPECT_EQ(text, NormalizeLineEnds(table_.FieldByName("Comments")->AsString()));
  EXPECT_FALSE(text.contains('\r'));
  EXPECT_FALSE(memo_.isReadOnly());
  table_.MoveTo(0);
  EXPECT_NE(memo_.toPlainText(), text);

  memo_.SetDataField("");
  EXPECT_EQ(memo_.toPlainText(), "");
  EXPECT_TRUE(memo_.isReadOnly());
  memo_.SetDataField("Comments");
  table_.Close();
  EXPECT_EQ(memo_.toPlainText(), "");
}

TEST_F(MemoTest, TypingStartsTheEditAndFocusLossPutsTheTextIntoTheRecord) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/HERCULES.DB");
  Bind(path, "HTML");
  memo_.moveCursor(QTextCursor::End);
  Type("!");
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_FALSE(table_.Modified());
  LoseFocus();
  EXPECT_TRUE(table_.Modified());
  const QString typed = memo_.toPlainText();
  EXPECT_TRUE(typed.endsWith('!'));
  table_.Next();  // the move posts
  table_.Close();
  table_.Open();
  EXPECT_EQ(NormalizeLineEnds(table_.FieldByName("HTML")->AsString()), typed);
}

TEST_F(MemoTest, LetterTypedAtTheEndKeepsEveryLineEndAsStored) {
  // Record 1 mixes CR LF with lone CRs, record 4 CR LF with lone LFs.
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/CUSTOMER.DB");
  Bind(path, "Comments");
  for (int recno : {1, 4}) {
    table_.MoveTo(recno);
    const QByteArray stored = table_.FieldByName("Comments")->AsBytes();
    memo_.moveCursor(QTextCursor::End);
    Type("Z");
    LoseFocus();
    table_.Post();
    table_.Close();
    table_.Open();
    table_.MoveTo(recno);
    EXPECT_EQ(table_.FieldByName("Comments")->AsBytes(), stored + "Z") << recno;
  }
}

TEST_F(MemoTest, NoBreakSpacesStayAsStored) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/CUSTOMER.DB");
  Bind(path, "Comments");
  const QString stored = QStringLiteral("prea\u00A0\u00A0lunga\nlinie\u00A0noua");
  table_.Edit();
  table_.FieldByName("Comments")->SetAsString(stored);
  table_.Post();
  memo_.moveCursor(QTextCursor::End);
  Type("Z");
  LoseFocus();
  table_.Post();
  table_.Close();
  table_.Open();
  EXPECT_EQ(NormalizeLineEnds(table_.FieldByName("Comments")->AsString()), stored + "Z");
}

TEST_F(MemoTest, EscDropsTheEditAndShowsTheStoredValueAgain) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/HERCULES.DB");
  const std::string before = testing_support::ReadFileBytes(path);
  Bind(path, "HTML");
  const QString stored = memo_.toPlainText();
  Type("typed, then dropped");
  EXPECT_EQ(table_.State(), dsEdit);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&memo_, &esc);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(memo_.toPlainText(), stored);
  LoseFocus();
  table_.Next();
  EXPECT_EQ(table_.State(), dsBrowse);
  table_.Close();
  EXPECT_EQ(testing_support::ReadFileBytes(path), before);
}

TEST_F(MemoTest, UnreadableValueIsShownEmptyAndCannotBeTypedOver) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/db/CUSTOMER.DB");
  const std::string mb = path.substr(0, path.size() - 2) + "MB";
  testing_support::WriteFileBytes(mb, testing_support::ReadFileBytes(mb).substr(0, 4096));
  ErrorBoxSpy errors;
  Bind(path, "Comments");
  EXPECT_FALSE(memo_.isReadOnly());  // record 1 holds its memo in the record itself
  table_.MoveTo(2);                  // record 3's memo lies in the lost part of the .MB
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_TRUE(errors.texts[0].contains("CUSTOMER.MB")) << errors.texts[0].toStdString();
  EXPECT_EQ(memo_.toPlainText(), "");
  EXPECT_TRUE(memo_.isReadOnly());
  Type("x");
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(MemoTest, PostTakesTextThatHasNotLeftTheEditorYet) {
  COPY_SAMPLE(path, dir_, "paradoxdriver/fields/memo.db");
  Bind(path, "MEMO");
  memo_.selectAll();
  Type("new text");
  table_.Post();
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(table_.FieldByName("MEMO")->AsString(), "new text");
}

TEST_F(MemoTest, TextTheCodePageCannotHoldKeepsTheEditAndTheText) {
  const std::string path = dataaccess_test::MakeMemoTable(dir_.path(), 1250, {"abc"});
  Bind(path, "Note");
  memo_.moveCursor(QTextCursor::End);
  ErrorBoxSpy errors;
  Type(QString::fromUtf8("日"));
  // Leaving the editor is not storing: the text stays pending, and the
  // store reports why it cannot be done.
  LoseFocus();
  EXPECT_TRUE(errors.texts.empty());
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_THROW(table_.Post(), EDatabaseError);
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(memo_.toPlainText(), QString::fromUtf8("abc日"));
  table_.Cancel();
  EXPECT_EQ(memo_.toPlainText(), "abc");
}

struct RefusedCase {
  const char* sample;
  const char* field;
  bool write_protect;
  const char* error;  // nullptr: read-only from the start, no box
};

class MemoRefusedTest : public MemoTest, public ::testing::WithParamInterface<RefusedCase> {};

// A read-only table refuses the first keystroke with the error box; a
// formatted memo is read-only from the start and says why in its tooltip.
TEST_P(MemoRefusedTest, KeystrokeIsDroppedAndTheRecordStaysUnchanged) {
  const RefusedCase& c = GetParam();
  COPY_SAMPLE(path, dir_, c.sample);
  if (c.write_protect) {
    std::string db = testing_support::ReadFileBytes(path);
    db[0x38] = 1;
    testing_support::WriteFileBytes(path, db);
  }
  Bind(path, c.field);
  const QString before = memo_.toPlainText();
  ErrorBoxSpy errors;
  EXPECT_EQ(memo_.isReadOnly(), c.error == nullptr);
  Type("x");
  if (c.error) {
    ASSERT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(errors.texts[0], c.error);
    EXPECT_TRUE(memo_.toolTip().isEmpty());
  } else {
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_EQ(memo_.toolTip(), "Formatted memo fields cannot be edited as text");
  }
  EXPECT_EQ(memo_.toPlainText(), before);
  EXPECT_EQ(table_.State(), dsBrowse);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoRefusedTest,
    ::testing::Values(RefusedCase{"paradoxdriver/fields/memo.db", "MEMO", true,
                                  "Cannot modify a read-only dataset."},
                      RefusedCase{"paradoxdriver/fields/fmemo.db", "FMEMO", false, nullptr}));

}  // namespace
