#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/application.h"
#include "dataaccess/database_error.h"
#include "tests/ui/window_fixture.h"

namespace {

TEST(ErrorBox, PeriodIsAppendedAfterCharactersThatSortAfterThePeriod) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case kCases[] = {
      {"Stream read error", "Stream read error."},
      {"Field 'X' not found", "Field 'X' not found."},
      {"Field 'X'", "Field 'X'"},  // the quote sorts before '.'
      {"Error 42", "Error 42."},
      {"Already ends.", "Already ends."},
      {"Closed (twice)", "Closed (twice)"},
      {"Stop!", "Stop!"},
      {"Key:", "Key:."},        // ':' sorts after '.'
      {"Path /", "Path /."},    // '/' sorts after '.'
      {"Dash -", "Dash -"},     // '-' sorts before '.'
      {"Trailing space ", "Trailing space "},
      {"Înregistrare blocată", "Înregistrare blocată."},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(TApplication::ErrorText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
  }
}

TEST(ErrorBox, EveryKindOfErrorShowsWithTheApplicationTitle) {
  ui_testing::QtApp();
  TApplication app;
  app.Title = QStringLiteral("Lorvane");
  std::vector<ui_testing::ErrorBox> boxes;
  app.ErrorBoxHook = [&](const QString& title, const QString& text) { boxes.push_back({title, text}); };

  app.Guard([] { throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset")); });
  app.Guard([] { throw std::runtime_error("Bitmap image is not valid"); });
  app.Guard([] { throw 7; });
  app.Guard([] {});

  ASSERT_EQ(boxes.size(), 3u);
  for (const auto& box : boxes) EXPECT_EQ(box.title, QStringLiteral("Lorvane"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot modify a read-only dataset."));
  EXPECT_EQ(boxes[1].text, QStringLiteral("Bitmap image is not valid."));
  EXPECT_FALSE(boxes[2].text.isEmpty());
}

}  // namespace
