#include "picture/picture_formats.h"

#include <QImageReader>
#include <QMimeDatabase>
#include <QStringList>
#include <map>

QString PictureChooserFilter() {
  // One entry a format, named as the system names its type; the MIME
  // database knows every extension of a type (jpg, jpeg, jpe...).
  const QMimeDatabase mime_types;
  std::map<QString, QStringList> formats;  // description → patterns, sorted by description
  QStringList all;
  for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
    const QMimeType type = mime_types.mimeTypeForName(QString::fromLatin1(name));
    if (!type.isValid() || type.globPatterns().isEmpty()) continue;
    QStringList& patterns = formats[type.comment().isEmpty() ? type.name() : type.comment()];
    for (const QString& pattern : type.globPatterns()) {
      if (!patterns.contains(pattern)) patterns << pattern;
      if (!all.contains(pattern)) all << pattern;
    }
  }
  QStringList filter{QStringLiteral("All pictures"), all.join(QLatin1Char(';'))};
  for (const auto& [description, patterns] : formats) filter << description << patterns.join(QLatin1Char(';'));
  filter << QStringLiteral("All files") << QStringLiteral("*");
  return filter.join(QLatin1Char('|'));
}
