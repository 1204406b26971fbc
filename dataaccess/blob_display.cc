#include "dataaccess/blob_display.h"

#include <string>

#include "paradox/formatted_memo.h"
#include "paradox/graphic_header.h"
#include "dataaccess/memo_text.h"
#include "picture/bmp_check.h"

namespace {

constexpr size_t kEnoughForALine = 200;

QString Bytes(uint64_t length) {
  return length == 1 ? QStringLiteral("1 byte") : QString("%1 bytes").arg(length);
}

QString SizeText(const char* kind, uint64_t length) {
  return QString("(%1, %2)").arg(kind, Bytes(length));
}

}  // namespace

QString GraphicDisplayText(std::string_view bmp_head, uint64_t length) {
  const picture::BmpCheck bmp = picture::CheckBmp(bmp_head);
  if (!bmp.sized) return SizeText("Graphic", length);
  return QString("(Graphic %1×%2, %3)").arg(bmp.width).arg(bmp.height).arg(Bytes(length));
}

bool BlobDisplayText(paradox::FieldType type, std::string_view head, uint64_t length,
                     const paradox::CodePage& code_page, QString* text) {
  using paradox::FieldType;
  const bool whole = head.size() >= length;
  if (length == 0) {
    *text = QString();
    return true;
  }
  switch (type) {
    case FieldType::kMemo: {
      if (!whole && head.size() < kEnoughForALine &&
          head.find_first_of("\r\n") == std::string_view::npos) {
        return false;
      }
      QString line = FirstLine(MemoText(std::string(head), code_page));
      if (!whole && !line.endsWith(QStringLiteral("…"))) line += QStringLiteral("…");
      *text = line;
      return true;
    }
    case FieldType::kFmtMemo: {
      if (!whole) return false;
      std::string plain;
      std::string value(head);
      *text = FirstLine(MemoText(paradox::FormattedMemoPlainText(value, &plain) ? plain : value, code_page));
      return true;
    }
    case FieldType::kGraphic: {
      if (!whole) return false;
      *text = GraphicDisplayText(paradox::WithoutGraphicHeader(head, paradox::kGraphicTypeBitmap), length);
      return true;
    }
    case FieldType::kOle:
      *text = SizeText("OLE", length);
      return true;
    default:
      *text = SizeText("Binary", length);
      return true;
  }
}
