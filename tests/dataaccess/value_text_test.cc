// The window's text of the calendar's edges and of empty values: the same
// text dump writes (tests/tools/dump_test.cc reads the same cases), with a
// space between a timestamp's date and time.
#include <gtest/gtest.h>

#include "tests/dataaccess/table_fixture.h"
#include "tests/support/value_text_cases.h"

namespace {

TEST(ValueText, CellsAndEditorsShowTheCalendarsText) {
  testing_support::TempDir dir;
  const std::string path = dir.File("EDGES.DB");
  ASSERT_TRUE(testing_support::MakeValueTextTable(path).ok());
  auto table = dataaccess_test::OpenTable(path);
  const auto& cases = testing_support::ValueTextCases();
  ASSERT_EQ(table->RecordCount(), static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    const testing_support::ValueTextCase& c = cases[i];
    SCOPED_TRACE(c.what);
    QString expected = c.text ? QString::fromUtf8(c.text) : QString();
    expected.replace(QLatin1Char('T'), QLatin1Char(' '));
    const int field = table->FieldDefs().IndexOf(QString::fromUtf8(c.field));
    const int recno = static_cast<int>(i);
    EXPECT_EQ(table->CellText(recno, field), expected);
    table->MoveTo(recno);
    EXPECT_EQ(table->Fields(field)->DisplayText(), expected);
  }
}

// A date or time typed as the cells show it is stored as the value shown:
// the editors read the calendar they write.
TEST(ValueText, TypedDatesAndTimesReadTheCalendarBack) {
  testing_support::TempDir dir;
  const std::string path = dir.File("EDGES.DB");
  ASSERT_TRUE(testing_support::MakeValueTextTable(path).ok());
  auto table = dataaccess_test::OpenTable(path);
  const auto& cases = testing_support::ValueTextCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const testing_support::ValueTextCase& c = cases[i];
    if (std::string(c.field) != "Day" && std::string(c.field) != "Clock") continue;
    SCOPED_TRACE(c.what);
    const int field = table->FieldDefs().IndexOf(QString::fromUtf8(c.field));
    const int recno = static_cast<int>(i);
    table->MoveTo(recno);
    const QByteArray stored = table->Fields(field)->AsBytes();
    // Typed into another record: the bytes must be the case's own.
    table->MoveTo(recno == 0 ? 1 : 0);
    table->Edit();
    table->Fields(field)->SetAsString(QString::fromUtf8(c.text));
    EXPECT_EQ(table->Fields(field)->AsBytes(), stored);
    EXPECT_EQ(table->Fields(field)->DisplayText(), QString::fromUtf8(c.text));
    table->Cancel();
  }
}

}  // namespace
