#include "dataaccess/readable_bytes.h"

#include <QRegularExpression>
#include <QStringList>

#include "dataaccess/database_error.h"

QString BytesToReadable(const std::string& bytes) {
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == '\0') --end;
  QString out;
  out.reserve(static_cast<int>(end * 3));
  for (size_t i = 0; i < end; ++i) {
    if (i) out += ' ';
    out += QString::asprintf("%02X", static_cast<unsigned char>(bytes[i]));
  }
  return out;
}

std::string ReadableToBytes(const QString& text, int width, const QString& field_name) {
  static const QRegularExpression kSpace("\\s+");
  const QStringList tokens = text.split(kSpace, Qt::SkipEmptyParts);
  std::string out;
  for (const QString& token : tokens) {
    auto hex = [](QChar c) { return QStringLiteral("0123456789abcdefABCDEF").contains(c); };
    bool ok = token.size() == 2 && hex(token[0]) && hex(token[1]);
    unsigned value = ok ? token.toUInt(nullptr, 16) : 0;
    if (!ok) {
      throw EDatabaseError(
          QString("Invalid byte '%1' in field '%2': write each byte as two hexadecimal digits")
              .arg(token, field_name));
    }
    out.push_back(static_cast<char>(value));
  }
  if (static_cast<int>(out.size()) > width) {
    throw EDatabaseError(QString("Field '%1' holds at most %2 bytes, %3 given")
                             .arg(field_name)
                             .arg(width)
                             .arg(out.size()));
  }
  out.resize(width, '\0');
  return out;
}
