// Choosing a password-protected table: the password box, the right
// password, a wrong one, Cancel, and the password remembered for the run.
#include "controls/db_grid.h"
#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

TEST_F(WindowTest, ProtectedTableAsksForItsPasswordOnce) {
  REQUIRE_COPY(path, "paradoxdriver/encrypt/encryptedmemo.db");
  const QString question = QStringLiteral("Lorvane | Table encryptedmemo is protected. Password:");

  // Cancel, then a wrong password: closed, nothing shown, no message.
  for (const QString& answer : {QString(), QStringLiteral("1234")}) {
    next_password_ = answer;
    ChooseTable(path);
    EXPECT_FALSE(W().T->Active());
    EXPECT_TRUE(W().dbG->isHidden());
    EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
  }
  EXPECT_EQ(password_questions_, std::vector<QString>(2, question));

  next_password_ = QStringLiteral("123");
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(W().T->RecordCount(), 2);
  EXPECT_FALSE(W().dbG->isHidden());
  EXPECT_EQ(W().dbM->DataField(), QStringLiteral("TEXT"));
  EXPECT_TRUE(W().T->FieldDisplayText(0).contains(QStringLiteral("The PARADOX File Structure")) ||
              W().dbM->toPlainText().contains(QStringLiteral("The PARADOX File Structure")));
  EXPECT_EQ(password_questions_.size(), 3u);

  // Chosen again, and another table with the same password: not asked again.
  next_password_.clear();
  ChooseTable(path);
  EXPECT_TRUE(W().T->Active());
  REQUIRE_COPY(other, "paradoxdriver/encrypt/encrypted35.db");
  ChooseTable(other);
  EXPECT_TRUE(W().T->Active());
  EXPECT_EQ(password_questions_.size(), 3u);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace ui_testing
