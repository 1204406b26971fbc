#include "picture/picture_file_format.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <stdexcept>

namespace {

QByteArray FormatOfName(const QString& file_name) {
  const QString suffix = QFileInfo(file_name).suffix().toLower();
  if (suffix == QLatin1String("png")) return "PNG";
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "JPEG";
  return {};
}

}  // namespace

QByteArray PictureFileNamed(const QString& file_name, const QByteArray& bmp) {
  const QByteArray format = FormatOfName(file_name);
  if (format.isEmpty()) return bmp;
  const QImage image = QImage::fromData(bmp, "BMP");
  if (image.isNull()) throw std::runtime_error("The stored picture is not a valid bitmap: it cannot be written as " + format.toStdString());
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image))
    throw std::runtime_error("Cannot write the picture as " + format.toStdString() + ": " + writer.errorString().toStdString());
  return bytes;
}
