#include "fieldtypes/field_types.h"

#include <gtest/gtest.h>

#include <set>

#include "paradox/reported_type_name.h"

namespace {

struct CatalogueRow {
  TFieldType type;
  int ordinal;
  const char* name;
  const char* description;
};

const CatalogueRow kCatalogue[] = {
    {ftUnknown, 0, "ftUnknown", "Unknown or undetermined"},
    {ftString, 1, "ftString", "Character or string field"},
    {ftSmallint, 2, "ftSmallint", "16-bit integer field"},
    {ftInteger, 3, "ftInteger", "32-bit integer field"},
    {ftWord, 4, "ftWord", "16-bit unsigned integer field"},
    {ftBoolean, 5, "ftBoolean", "Boolean field"},
    {ftFloat, 6, "ftFloat", "Floating-point numeric field"},
    {ftCurrency, 7, "ftCurrency", "Money field"},
    {ftBCD, 8, "ftBCD",
     "Binary-Coded Decimal field that can be converted to Currency type without a loss of "
     "precision."},
    {ftDate, 9, "ftDate", "Date field"},
    {ftTime, 10, "ftTime", "Time field"},
    {ftDateTime, 11, "ftDateTime", "Date and time field"},
    {ftBytes, 12, "ftBytes", "Fixed number of bytes (binary storage)"},
    {ftVarBytes, 13, "ftVarBytes", "Variable number of bytes (binary storage)"},
    {ftAutoInc, 14, "ftAutoInc", "Auto-incrementing 32-bit integer counter field"},
    {ftBlob, 15, "ftBlob", "Binary Large OBject field"},
    {ftMemo, 16, "ftMemo", "Text memo field"},
    {ftGraphic, 17, "ftGraphic", "Bitmap field"},
    {ftFmtMemo, 18, "ftFmtMemo", "Formatted text memo field"},
    {ftParadoxOle, 19, "ftParadoxOle", "Paradox OLE field"},
    {ftDBaseOle, 20, "ftDBaseOle", "dBASE OLE field"},
    {ftTypedBinary, 21, "ftTypedBinary", "Typed binary field"},
    {ftCursor, 22, "ftCursor", "Output cursor from an Oracle stored procedure (TParam only)"},
    {ftFixedChar, 23, "ftFixedChar", "Fixed character field"},
    {ftWideString, 24, "ftWideString", "Wide string field"},
    {ftLargeint, 25, "ftLargeint", "Int64 large integer field"},
    {ftADT, 26, "ftADT", "Abstract Data Type field"},
    {ftArray, 27, "ftArray", "Array field"},
    {ftReference, 28, "ftReference", "REF field"},
    {ftDataSet, 29, "ftDataSet", "DataSet field"},
};

TEST(FieldTypeCatalogue, EveryOrdinalHasItsExactDescription) {
  ASSERT_EQ(std::size(kCatalogue), 30u);
  for (const CatalogueRow& row : kCatalogue) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.type), row.ordinal);
    EXPECT_EQ(FieldTypeDescription(row.type).toStdString(), row.description);
  }
  EXPECT_TRUE(FieldTypeDescription(static_cast<TFieldType>(30)).isEmpty());
}

TEST(FieldTypeCatalogue, OnlyTheBcdDescriptionEndsWithAPeriod) {
  for (const CatalogueRow& row : kCatalogue)
    EXPECT_EQ(FieldTypeDescription(row.type).endsWith('.'), row.type == ftBCD) << row.name;
}

TEST(FieldTypeCatalogue, SetMembershipOfEveryType) {
  const std::set<TFieldType> memo_edit = {ftBytes, ftVarBytes, ftBlob, ftMemo, ftFmtMemo};
  const std::set<TFieldType> blob = {ftBytes, ftVarBytes, ftBlob, ftMemo, ftFmtMemo, ftGraphic};
  for (const CatalogueRow& row : kCatalogue) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(IsMemoEditType(row.type), memo_edit.count(row.type) == 1);
    EXPECT_EQ(MemoEditTypes.contains(row.type), memo_edit.count(row.type) == 1);
    EXPECT_EQ(IsBlobType(row.type), blob.count(row.type) == 1);
    EXPECT_EQ(BlobTypes.contains(row.type), blob.count(row.type) == 1);
    EXPECT_EQ(IsGraphicType(row.type), row.type == ftGraphic);
  }
  // The data-access layer's other BLOB kinds get no editor and no highlight.
  for (TFieldType t : {ftTypedBinary, ftParadoxOle, ftDBaseOle}) {
    EXPECT_FALSE(IsMemoEditType(t));
    EXPECT_FALSE(IsBlobType(t));
  }
  static_assert(BlobTypes.contains(ftBytes) && BlobTypes.contains(ftVarBytes));
  static_assert(!BlobTypes.contains(ftTypedBinary) && !MemoEditTypes.contains(ftGraphic));
}

// The engine's type mapping, and the plain-C++ names pdxtool prints for it,
// must tell the same story for every Paradox type.
TEST(FieldTypeMapping, EveryParadoxTypeAndTheToolsNameAgree) {
  using paradox::FieldType;
  const std::pair<FieldType, TFieldType> kMapping[] = {
      {FieldType::kAlpha, ftString},       {FieldType::kDate, ftDate},
      {FieldType::kShort, ftSmallint},     {FieldType::kLong, ftInteger},
      {FieldType::kCurrency, ftCurrency},  {FieldType::kNumber, ftFloat},
      {FieldType::kLogical, ftBoolean},    {FieldType::kMemo, ftMemo},
      {FieldType::kBinary, ftBlob},        {FieldType::kFmtMemo, ftFmtMemo},
      {FieldType::kOle, ftParadoxOle},     {FieldType::kGraphic, ftGraphic},
      {FieldType::kTime, ftTime},          {FieldType::kTimestamp, ftDateTime},
      {FieldType::kAutoInc, ftAutoInc},    {FieldType::kBcd, ftBCD},
      {FieldType::kBytes, ftBytes},
  };
  for (const auto& [paradox_type, expected] : kMapping) {
    SCOPED_TRACE(paradox::ReportedTypeName(paradox_type));
    EXPECT_EQ(FieldTypeOf(paradox_type), expected);
  }
  // Every code the engine accepts, including any added later.
  int known = 0;
  for (int code = 0; code < 256; ++code) {
    if (!paradox::IsKnownFieldType(static_cast<uint8_t>(code))) continue;
    ++known;
    auto t = static_cast<FieldType>(code);
    TFieldType reported = FieldTypeOf(t);
    EXPECT_NE(reported, ftUnknown) << "code " << code;
    EXPECT_STREQ(paradox::ReportedTypeName(t), kCatalogue[reported].name) << "code " << code;
  }
  EXPECT_EQ(known, static_cast<int>(std::size(kMapping)));
}

}  // namespace
