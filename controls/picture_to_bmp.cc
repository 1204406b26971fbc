#include "controls/picture_to_bmp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "controls/bmp_encoder.h"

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
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (image.hasAlphaChannel()) image = OverWhite(image);
  return EncodeBmp24(image);
}
