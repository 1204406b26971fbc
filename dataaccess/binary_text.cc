#include "dataaccess/binary_text.h"

#include "dataaccess/database_error.h"

namespace {

constexpr char16_t kControlPictures = 0x2400;  // U+2400..U+241F for 00..1F
constexpr char16_t kDeletePicture = 0x2421;

bool ShownAsPicture(unsigned char b) { return (b < 0x20 && b != '\t' && b != '\n') || b == 0x7F; }

}  // namespace

QString BinaryText(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<int>(bytes.size()));
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!ShownAsPicture(b)) {
      out += QChar(b);
    } else {
      out += QChar(b == 0x7F ? kDeletePicture : static_cast<char16_t>(kControlPictures + b));
    }
  }
  return out;
}

std::string BinaryBytes(const QString& text, const QString& field_name) {
  std::string out;
  out.reserve(text.size());
  for (QChar ch : text) {
    char16_t u = ch.unicode();
    if (u <= 0xFF) {
      out.push_back(static_cast<char>(u));
    } else if (u >= kControlPictures && u < kControlPictures + 0x20) {
      out.push_back(static_cast<char>(u - kControlPictures));
    } else if (u == kDeletePicture) {
      out.push_back('\x7F');
    } else {
      throw EDatabaseError(
          QString("Binary field '%1' takes one byte per character; '%2' (U+%3) is not a byte")
              .arg(field_name, QString(ch))
              .arg(static_cast<unsigned>(u), 4, 16, QChar('0')));
    }
  }
  return out;
}
