// Finding a text in a table: every kind of field as the grid shows it,
// memo text in the code page in use with Romanian letters folded, the scan
// order with its wrap, cancelling, and matches across the pieces a long
// memo is read in.
#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "dataaccess/database_error.h"
#include "dataaccess/table.h"
#include "dataaccess/table_search.h"
#include "paradox/paradox_table.h"
#include "paradox/value_codec.h"
#include "paradox/value_source.h"
#include "tests/dataaccess/table_fixture.h"
#include "tests/support/samples.h"

namespace {

using dataaccess_test::OpenTable;
using paradox::FieldType;
using testing_support::TempDir;

// A formatted memo value around `plain` (code page bytes): the structure's
// head, the text from byte 44, no formatting runs.
std::string FormattedMemo(const std::string& plain) {
  std::string v(44, '\0');
  const uint32_t n = static_cast<uint32_t>(plain.size() + 1);
  v[0] = 7;
  for (int i = 0; i < 4; ++i) v[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return v + plain + '\0';
}

std::string Encoded(const paradox::Table& t, int field, const paradox::Value& v) {
  std::string raw;
  EXPECT_TRUE(paradox::EncodeField(t.fields()[field], v, &raw).ok());
  return raw;
}

paradox::Value Text(const std::string& bytes) {
  paradox::Value v;
  v.kind = paradox::Value::Kind::kText;
  v.bytes = bytes;
  return v;
}

paradox::Value Number(paradox::Value::Kind kind, double real, int64_t integer = 0) {
  paradox::Value v;
  v.kind = kind;
  v.real = real;
  v.integer = integer;
  return v;
}

enum Col { kName, kAmount, kBorn, kCode, kNotes, kStyled, kPicture };

// Code page 1250, as Romanian tables are: three records of every kind of
// field the window shows as text, the memo text with CR LF line ends.
std::string MakeMixedTable(const std::string& dir) {
  paradox::TableSpec layout;
  layout.code_page = 1250;
  layout.fields = {{"Name", FieldType::kAlpha, 20},   {"Amount", FieldType::kNumber, 0},
                 {"Born", FieldType::kDate, 0},     {"Code", FieldType::kBytes, 4},
                 {"Notes", FieldType::kMemo, 20},   {"Styled", FieldType::kFmtMemo, 20},
                 {"Picture", FieldType::kBinary, 20}};
  const std::string path = dir + "/MIXED.DB";
  EXPECT_TRUE(paradox::CreateTable(path, layout).ok());
  std::unique_ptr<paradox::Table> t;
  paradox::OpenOptions options;
  options.writable = true;
  EXPECT_TRUE(paradox::Table::Open(path, options, &t).ok());
  // 2018-01-01 as a day number (0001-01-01 = 1).
  constexpr int64_t kDay = 736695;
  std::vector<std::vector<paradox::FieldUpdate>> records = {
      {{kName, Encoded(*t, kName, Text("Popescu"))},
       {kAmount, Encoded(*t, kAmount, Number(paradox::Value::Kind::kFloat, 13.002))},
       {kBorn, Encoded(*t, kBorn, Number(paradox::Value::Kind::kDate, 0, kDay))},
       {kCode, std::string("\xAB\xCD\0\0", 4)},
       // "ŞTIINŢĂ" in 1250; long enough to go to the .MB.
       {kNotes, "first line\r\nsecond \xAA" "TIIN\xDE\xC3 and more words to leave the leader"},
       {kStyled, FormattedMemo("plain\r\nBold words")},
       {kPicture, "needle in a binary value"}},
      {{kName, Encoded(*t, kName, Text("\xDE" "ar\xE3"))},  // "Ţară"
       {kNotes, "short"}},
      {{kName, Encoded(*t, kName, Text("Ionescu"))}, {kNotes, "needle"}},
  };
  EXPECT_TRUE(t->AppendRecords(records).ok());
  return path;
}

struct FindCase {
  const char* name;
  QString text;
  int record;  // -1: not found
  int field;
  qint64 offset;
};

class FindAcrossFieldsTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindAcrossFieldsTest, FindsTheTextAsTheValueShowsIt) {
  TempDir dir;
  auto table = OpenTable(MakeMixedTable(dir.path()));
  const FindCase& c = GetParam();
  TSearchHit hit;
  const auto outcome = table->TextSearch(c.text)->Find(-1, 0, TSearchDirection::Forward, nullptr, &hit);
  if (c.record < 0) {
    EXPECT_EQ(outcome, TTableSearch::Outcome::NotFound);
    return;
  }
  ASSERT_EQ(outcome, TTableSearch::Outcome::Found);
  EXPECT_EQ(hit.record, c.record);
  EXPECT_EQ(hit.field, c.field);
  EXPECT_EQ(hit.offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FindAcrossFieldsTest,
    ::testing::Values(
        FindCase{"AlphaIgnoringCase", "PESC", 0, kName, 2},
        FindCase{"AlphaRomanianInAnotherCase", QStringLiteral("\u0162AR\u0102"), 1, kName, 0},
        FindCase{"NumberAsShown", "13.002", 0, kAmount, 0},
        FindCase{"DateAsShown", "2018-01-01", 0, kBorn, 0},
        FindCase{"BytesAsHex", "cd", 0, kCode, 3},
        // Offsets count the memo's CR LF as one line end, as the editor shows it.
        FindCase{"MemoCedillaForms", QStringLiteral("\u015Ftiin\u0163\u0103"), 0, kNotes, 18},
        FindCase{"MemoCommaForms", QStringLiteral("\u0219tiin\u021B\u0103"), 0, kNotes, 18},
        FindCase{"FormattedMemoPlainText", "BOLD", 0, kStyled, 6},
        // Binary values have no text: the memo of record 2 is the first.
        FindCase{"BinaryPassedOver", "needle", 2, kNotes, 0},
        FindCase{"NotThere", "absent", -1, 0, 0},
        // The page has no such letter: no text field can hold it.
        FindCase{"NotInTheCodePage", QStringLiteral("\u0416"), -1, 0, 0}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// Memo text in the code page in use, which the user may choose over the
// header's: the same bytes are other letters.
TEST(TableSearchTest, ReadsTextInTheCodePageInUse) {
  TempDir dir;
  auto table = OpenTable(MakeMixedTable(dir.path()));
  const QString sha = QStringLiteral("\u015E");  // "Ş": byte 0xAA in 1250, "ª" in 1252
  TSearchHit hit;
  EXPECT_EQ(table->TextSearch(sha)->Find(-1, 0, TSearchDirection::Forward, nullptr, &hit),
            TTableSearch::Outcome::Found);
  table->ReopenWithCodePage(1252);
  EXPECT_EQ(table->TextSearch(sha)->Find(-1, 0, TSearchDirection::Forward, nullptr, &hit),
            TTableSearch::Outcome::NotFound);
  EXPECT_EQ(table->TextSearch(QStringLiteral("\u00AA")) ->Find(-1, 0, TSearchDirection::Forward, nullptr, &hit),
            TTableSearch::Outcome::Found);
  EXPECT_EQ(hit.field, kNotes);
}

// "word" in the memos of records 1 and 3 of five.
TEST(TableSearchTest, NextAndPreviousGoRoundTheTable) {
  TempDir dir;
  auto table = OpenTable(dataaccess_test::MakeMemoTable(dir.path(), 1252, {"a", "one word", "b", "word two", "c"}));
  auto search = table->TextSearch("WORD");
  struct Step {
    int record, field;
    TSearchDirection direction;
    int found;
  } steps[] = {
      {0, 0, TSearchDirection::Forward, 1},
      {1, 1, TSearchDirection::Forward, 3},
      {3, 1, TSearchDirection::Forward, 1},   // round the end
      {1, 1, TSearchDirection::Backward, 3},  // round the start
      {3, 0, TSearchDirection::Backward, 1},  // the memo is after the start field
      {2, 1, TSearchDirection::Backward, 1},
  };
  for (const Step& s : steps) {
    TSearchHit hit;
    ASSERT_EQ(search->Find(s.record, s.field, s.direction, nullptr, &hit), TTableSearch::Outcome::Found);
    EXPECT_EQ(hit.record, s.found) << "from " << s.record << " field " << s.field;
    EXPECT_EQ(hit.field, 1);
  }
  // The only match is the start cell itself: found last, after a whole round.
  auto once = table->TextSearch("one");
  TSearchHit hit;
  ASSERT_EQ(once->Find(1, 1, TSearchDirection::Forward, nullptr, &hit), TTableSearch::Outcome::Found);
  EXPECT_EQ(hit.record, 1);
  ASSERT_EQ(once->Find(1, 1, TSearchDirection::Backward, nullptr, &hit), TTableSearch::Outcome::Found);
  EXPECT_EQ(hit.record, 1);
}

TEST(TableSearchTest, ProgressCoversTheTableAndCancelStops) {
  TempDir dir;
  auto table = OpenTable(dataaccess_test::MakeLargeTable(dir.path(), 50000));
  auto search = table->TextSearch("-1");  // no N is negative
  std::vector<qint64> seen;
  TSearchHit hit;
  EXPECT_EQ(search->Find(100, 0, TSearchDirection::Forward,
                         [&](qint64 done, qint64 total) {
                           EXPECT_EQ(total, 50000);
                           seen.push_back(done);
                           return true;
                         },
                         &hit),
            TTableSearch::Outcome::NotFound);
  ASSERT_GT(seen.size(), 2u);
  EXPECT_EQ(seen.back(), 50000);
  int calls = 0;
  EXPECT_EQ(search->Find(100, 0, TSearchDirection::Backward, [&](qint64, qint64) { return ++calls < 2; }, &hit),
            TTableSearch::Outcome::Cancelled);
  EXPECT_EQ(calls, 2);
}

// Long memos in one batch of records: progress (and Cancel) comes between
// them, before the batch ends.
TEST(TableSearchTest, LongMemosLetCancelInBetweenRecords) {
  TempDir dir;
  const std::string long_memo(6 << 20, 'x');
  auto table = OpenTable(dataaccess_test::MakeMemoTable(dir.path(), 1252,
                                                        {long_memo, long_memo, long_memo, long_memo + "needle"}));
  qint64 cancelled_at = -1;
  TSearchHit hit;
  EXPECT_EQ(table->TextSearch("needle")->Find(0, 0, TSearchDirection::Forward,
                                              [&](qint64 done, qint64) {
                                                cancelled_at = done;
                                                return false;
                                              },
                                              &hit),
            TTableSearch::Outcome::Cancelled);
  EXPECT_EQ(cancelled_at, 3);  // after 18 MB, in the first batch
}

// A memo longer than a piece: a match across the pieces' seam is found, and
// its offset counts the CR LF line ends before it as one character each.
TEST(TableSearchTest, FindsAMatchAcrossTheMemoPieces) {
  TempDir dir;
  std::string memo;
  const std::string line = "0123456789abcdef0123456789abcde\r\n";  // 33 bytes, 32 characters shown
  while (memo.size() + line.size() <= paradox::kValuePiece - 3) memo += line;
  const size_t lines = memo.size() / line.size();
  memo.append(paradox::kValuePiece - 3 - memo.size(), 'x');
  memo += "NEEDLE";  // three bytes in each piece
  memo.append(1000, 'y');
  auto table = OpenTable(dataaccess_test::MakeMemoTable(dir.path(), 1252, {"none", memo}));
  TSearchHit hit;
  ASSERT_EQ(table->TextSearch("needle")->Find(-1, 0, TSearchDirection::Forward, nullptr, &hit),
            TTableSearch::Outcome::Found);
  EXPECT_EQ(hit.record, 1);
  EXPECT_EQ(hit.offset, static_cast<qint64>(paradox::kValuePiece - 3 - lines));
}

}  // namespace
