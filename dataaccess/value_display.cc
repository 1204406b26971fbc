#include "dataaccess/value_display.h"

#include "dataaccess/binary_text.h"
#include "dataaccess/blob_display.h"
#include "dataaccess/memo_text.h"
#include "dataaccess/readable_bytes.h"
#include "dataaccess/status_error.h"
#include "dataaccess/value_text.h"
#include "paradox/formatted_memo.h"
#include "paradox/value_codec.h"
#include "picture/bmp_check.h"

QString StoredValueText(const paradox::Field& f, const std::string& value, const paradox::CodePage& code_page) {
  using paradox::FieldType;
  switch (f.type) {
    case FieldType::kMemo:
      return MemoText(value, code_page);
    case FieldType::kFmtMemo: {
      std::string plain;
      return MemoText(paradox::FormattedMemoPlainText(value, &plain) ? plain : value, code_page);
    }
    case FieldType::kBinary:
      return BinaryText(value);
    case FieldType::kGraphic:
    case FieldType::kOle:
      return StoredValueDisplay(f, value, code_page);
    case FieldType::kBytes:
      return BytesToReadable(value);
    default: {
      paradox::Value decoded;
      ThrowIfFailed(paradox::DecodeField(f, value, &decoded));
      return ValueText(decoded, code_page);
    }
  }
}

QString StoredValueDisplay(const paradox::Field& f, const std::string& value, const paradox::CodePage& code_page) {
  if (!f.is_blob()) return StoredValueText(f, value, code_page);
  QString text;
  BlobDisplayText(f.type, value, value.size(), code_page, &text);
  return text;
}

bool BlobLeaderDisplay(const paradox::Field& f, std::string_view leader, uint64_t length,
                       const paradox::CodePage& code_page, QString* text) {
  if (f.type != paradox::FieldType::kGraphic) return BlobDisplayText(f.type, leader, length, code_page, text);
  // A graphic's leader starts its BMP file: the header gives the size.
  if (length > leader.size() && picture::CheckBmp(leader).sized) {
    *text = GraphicDisplayText(leader, length);
    return true;
  }
  return false;
}
