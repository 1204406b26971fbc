// Typed text and shown text without a table: ParseFieldText (value_parse.h)
// and StoredValueText (value_display.h) undo each other for every type a
// user types, and refused text names the field.
#include <gtest/gtest.h>

#include <ostream>

#include "dataaccess/database_error.h"
#include "dataaccess/value_display.h"
#include "dataaccess/value_parse.h"

namespace {

struct TypedCase {
  paradox::FieldType type;
  uint32_t width;
  const char* typed;
  const char* shown;  // as the field shows the stored value
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << paradox::FieldTypeName(c.type) << " \"" << c.typed << '"';
}

class TypedTextTest : public ::testing::TestWithParam<TypedCase> {
 protected:
  static const paradox::CodePage& Page() { return *paradox::CodePage::Find(1252); }
  static paradox::Field FieldOf(const TypedCase& c) {
    paradox::Field f;
    f.type = c.type;
    f.width = c.width;
    f.size = static_cast<uint8_t>(c.width);
    return f;
  }
};

TEST_P(TypedTextTest, StoredValueShowsAsTyped) {
  const TypedCase& c = GetParam();
  const paradox::Field f = FieldOf(c);
  const QString name = QStringLiteral("F");
  // The field shows something else now, so the typed text is a change.
  const TTypedValue typed{f, name, Page(), [] { return QStringLiteral("something else"); },
                          [&] { return std::string(f.width, '\0'); }};
  const std::optional<std::string> stored = ParseFieldText(typed, QString::fromUtf8(c.typed));
  ASSERT_TRUE(stored.has_value());
  if (!f.is_blob()) {
    EXPECT_EQ(stored->size(), f.width);
  }
  EXPECT_EQ(StoredValueText(f, *stored, Page()), QString::fromUtf8(c.shown));
}

using paradox::FieldType;
INSTANTIATE_TEST_SUITE_P(
    Types, TypedTextTest,
    ::testing::Values(TypedCase{FieldType::kAlpha, 10, "Zürich", "Zürich"},  // ü in code page 1252
                      TypedCase{FieldType::kAlpha, 10, "", ""},              // empty is NULL
                      TypedCase{FieldType::kShort, 2, "-222", "-222"},
                      TypedCase{FieldType::kLong, 4, " 123456 ", "123456"},
                      TypedCase{FieldType::kNumber, 8, "13.002", "13.002"},
                      TypedCase{FieldType::kCurrency, 8, "-111.11", "-111.11"},
                      TypedCase{FieldType::kLogical, 1, "true", "True"},
                      TypedCase{FieldType::kLogical, 1, "False", "False"},
                      TypedCase{FieldType::kDate, 4, "2011-11-11", "2011-11-11"},
                      TypedCase{FieldType::kTime, 4, "22:22:22", "22:22:22"},
                      TypedCase{FieldType::kTime, 4, "10:05", "10:05:00"},
                      // Stored zero padded; trailing zeros are not shown.
                      TypedCase{FieldType::kBytes, 4, "31 00 32", "31 00 32"},
                      // A new memo's lines end in CR LF.
                      TypedCase{FieldType::kMemo, 20, "two\nlines", "two\r\nlines"}));

TEST(TypedTextRefusals, BadTextNamesTheFieldAndTextAsShownIsNoChange) {
  const paradox::CodePage& page = *paradox::CodePage::Find(1252);
  paradox::Field number;
  number.type = FieldType::kShort;
  number.width = 2;
  const QString name = QStringLiteral("Count");
  bool read_value = false;
  const TTypedValue typed{number, name, page, [] { return QStringLiteral("12"); },
                          [&] {
                            read_value = true;
                            return std::string(2, '\0');
                          }};
  try {
    (void)ParseFieldText(typed, QStringLiteral("twelve"));
    ADD_FAILURE() << "text that is no number was taken";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "'twelve' is not a valid value for field 'Count'");
  }
  EXPECT_FALSE(ParseFieldText(typed, QStringLiteral("12")).has_value());

  paradox::Field graphic;
  graphic.type = FieldType::kGraphic;
  graphic.width = 20;
  const TTypedValue picture{graphic, name, page, [] { return QStringLiteral("(Graphic 1×1, 58 bytes)"); },
                            [&] {
                              read_value = true;
                              return std::string();
                            }};
  EXPECT_FALSE(ParseFieldText(picture, QStringLiteral("(Graphic 1×1, 58 bytes)")).has_value());
  EXPECT_THROW((void)ParseFieldText(picture, QStringLiteral("a picture")), EDatabaseError);
  // Only a memo's encoding needs the value held now.
  EXPECT_FALSE(read_value);
}

}  // namespace
