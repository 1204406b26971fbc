#include "picture/picture_to_bmp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <stdexcept>
#include <string>

#include "picture/bmp_encoder.h"
#include "picture/decode_limit.h"

namespace {

// A BMP of 24 bits has no alpha: blend onto white, as a viewer shows it.
QImage OverWhite(const QImage& image) {
  QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const int a = qAlpha(line[x]);
      auto blend = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
      line[x] = qRgb(blend(qRed(line[x])), blend(qGreen(line[x])), blend(qBlue(line[x])));
    }
  }
  return argb;
}

}  // namespace

QByteArray PictureToBmp(const QByteArray& file) {
  QBuffer buffer;
  buffer.setData(file);
  buffer.open(QIODevice::ReadOnly);
  // The format comes from the content, never from a file name.
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (!reader.canRead()) return {};
  const QByteArray format = QImageReader::imageFormat(&buffer).toUpper();
  const QSize size = reader.size();
  if (size.isValid()) {
    const std::string too_large = picture::DecodeSizeProblem(static_cast<uint64_t>(size.width()),
                                                             static_cast<uint64_t>(size.height()));
    if (!too_large.empty()) throw std::runtime_error(too_large);
  }
  QImage image = reader.read();
  if (image.isNull())
    throw std::runtime_error("Picture file is damaged: the " + format.toStdString() +
                             " data cannot be read (" + reader.errorString().toStdString() + ")");
  if (image.hasAlphaChannel()) image = OverWhite(image);
  return EncodeBmp24(image);
}
