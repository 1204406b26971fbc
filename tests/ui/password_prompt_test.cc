// Choosing a password-protected table: the password box, the right
// password, wrong ones asked again, Cancel, and the password remembered for
// the run.
#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

TEST_F(WindowTest, ProtectedTableAsksForItsPasswordUntilRightOrCancelled) {
  REQUIRE_COPY(path, "paradoxdriver/encrypt/encryptedmemo.db");
  const QString question = QStringLiteral("Lorvane | Table encryptedmemo is protected. Password:");
  const QString again =
      QStringLiteral("Lorvane | Wrong password for table encryptedmemo.\nTable encryptedmemo is protected. Password:");

  // Cancel at once, and Cancel after two wrong answers: closed, nothing
  // shown, no message box.
  ChooseTable(path);
  next_passwords_ = {QStringLiteral("1234"), QStringLiteral("12")};
  ChooseTable(path);
  EXPECT_FALSE(W().T->Active());
  EXPECT_TRUE(W().dbG->isHidden());
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  EXPECT_EQ(password_questions_, (std::vector<QString>{question, question, again, again}));

  // A wrong answer, then the right one: open.
  password_questions_.clear();
  next_passwords_ = {QStringLiteral("1234"), QStringLiteral("123")};
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(W().T->RecordCount(), 2);
  EXPECT_FALSE(W().dbG->isHidden());
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("TEXT"));
  EXPECT_TRUE(W().T->FieldDisplayText(0).contains(QStringLiteral("The PARADOX File Structure")) ||
              W().dbM->toPlainText().contains(QStringLiteral("The PARADOX File Structure")));
  EXPECT_EQ(password_questions_, (std::vector<QString>{question, again}));

  // Chosen again, and another table with the same password: not asked again.
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
  REQUIRE_COPY(other, "paradoxdriver/encrypt/encrypted35.db");
  ChooseTable(other);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(password_questions_.size(), 2u);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace ui_testing
