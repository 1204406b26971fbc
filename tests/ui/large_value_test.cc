// Binary values too large to hold twice move between files and the window
// in pieces, under a progress dialog whose Cancel stores or writes nothing.
#include <gtest/gtest.h>

#include <QFile>

#include "controls/db_hex_view.h"
#include "controls/db_memo.h"
#include "dataaccess/table.h"
#include "mainwindow/editor_hex_view.h"
#include "mainwindow/value_actions.h"
#include "mainwindow/value_menu.h"
#include "paradox/paradox_table.h"
#include "tests/ui/window_fixture.h"

namespace ui_testing {
namespace {

class LargeValue : public WindowTest {
 protected:
  // A table of one record whose binary field holds "small".
  std::string BinaryTable() {
    const std::string path = dir_.File("big.db");
    paradox::TableSpec spec;
    spec.fields = {{"Data", paradox::FieldType::kBinary, 20}};
    EXPECT_TRUE(paradox::CreateTable(path, spec).ok());
    std::unique_ptr<paradox::Table> table;
    paradox::OpenOptions writable;
    writable.writable = true;
    EXPECT_TRUE(paradox::Table::Open(path, writable, &table).ok());
    EXPECT_TRUE(table->AppendRecord({{0, "small"}}).ok());
    return path;
  }
  TValueTarget Data() {
    TValueTarget t;
    t.place = TValuePlace::Grid;
    t.table = W().T;
    t.record = 0;
    t.field = QStringLiteral("Data");
    t.widget = W().dbG;
    return t;
  }
  QByteArray Stored() { return W().T->FieldByName(QStringLiteral("Data"))->AsBytes(); }
  // Answers the progress dialog: Cancel at step `cancel_at` (0: never).
  void Progress(int cancel_at) {
    steps_ = 0;
    app_.ProgressHook = [this, cancel_at](qint64 done, qint64 total) {
      EXPECT_LE(done, total);
      return ++steps_ != cancel_at;
    };
  }
  int steps_ = 0;
};

TEST_F(LargeValue, GoesInAndOutInPiecesAndCancelLeavesEverythingAsItWas) {
  const std::string table = BinaryTable();
  QByteArray big(24 << 20, '\0');
  for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  const std::string in = WriteFile("in.bin", big);
  ChooseTable(table);
  ASSERT_TRUE(W().T->Active());

  // Cancelled at the third piece: the old value stays.
  Progress(3);
  ImportFileFrom(Data(), QString::fromStdString(in));
  EXPECT_EQ(steps_, 3);
  EXPECT_EQ(Stored(), QByteArray("small"));

  EXPECT_EQ(W().dbM->toPlainText(), QStringLiteral("small"));
  Progress(0);
  ImportFileFrom(Data(), QString::fromStdString(in));
  EXPECT_GT(steps_, 10);
  EXPECT_TRUE(Stored() == big);
  // The editor shows no text of 24 million characters, and says why.
  EXPECT_TRUE(W().dbM->toPlainText().isEmpty());
  EXPECT_TRUE(W().dbM->isReadOnly());
  EXPECT_TRUE(W().dbM->placeholderText().contains(QStringLiteral("holds 24 MB"))) << W().dbM->placeholderText().toStdString();
  // The hex view shows it read-only, reading only the parts looked at.
  W().HexView->Set(true);
  THexView& hex = *W().HexView->dbHex;
  EXPECT_TRUE(hex.Paged());
  EXPECT_TRUE(hex.IsReadOnly());
  EXPECT_EQ(hex.LineCount(), big.size() / 16);
  for (qsizetype line : {qsizetype{0}, qsizetype{4096}, hex.LineCount() - 1}) {
    QString expected = QString::number(line * 16, 16).toUpper().rightJustified(8, '0') + "  ";
    for (int j = 0; j < 16; ++j)
      expected += QString::number(static_cast<unsigned char>(big[line * 16 + j]), 16).toUpper().rightJustified(2, '0') +
                  (j == 7 ? "  " : " ");
    EXPECT_TRUE(hex.LineText(line).startsWith(expected.trimmed())) << hex.LineText(line).toStdString();
  }
  W().HexView->Set(false);

  // Out: a cancelled export leaves the file that was there.
  const std::string out = WriteFile("out.bin", QByteArray("before"));
  Progress(2);
  next_file_ = QString::fromStdString(out);
  ExportValue(Data());
  EXPECT_EQ(steps_, 2);
  EXPECT_EQ(testing_support::ReadFileBytes(out), "before");
  Progress(0);
  next_file_ = QString::fromStdString(out);
  ExportValue(Data());
  EXPECT_GT(steps_, 10);
  EXPECT_TRUE(QByteArray::fromStdString(testing_support::ReadFileBytes(out)) == big);
  EXPECT_TRUE(errors_.empty()) << errors_.front().text.toStdString();
}

}  // namespace
}  // namespace ui_testing
