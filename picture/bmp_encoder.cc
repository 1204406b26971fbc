#include "picture/bmp_encoder.h"

namespace {

void PutU16(QByteArray* out, quint32 v) {
  out->append(static_cast<char>(v & 0xFF));
  out->append(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(QByteArray* out, quint32 v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

}  // namespace

QByteArray EncodeBmp24(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width();
  const int height = rgb.height();
  const quint32 row_size = (static_cast<quint32>(width) * 3 + 3) & ~3u;
  const quint32 pixels_size = row_size * static_cast<quint32>(height);
  constexpr quint32 kHeadersSize = 14 + 40;

  QByteArray out;
  out.reserve(static_cast<qsizetype>(kHeadersSize + pixels_size));
  out.append("BM", 2);
  PutU32(&out, kHeadersSize + pixels_size);
  PutU32(&out, 0);
  PutU32(&out, kHeadersSize);
  PutU32(&out, 40);
  PutU32(&out, static_cast<quint32>(width));
  PutU32(&out, static_cast<quint32>(height));
  PutU16(&out, 1);   // planes
  PutU16(&out, 24);  // bits per pixel
  PutU32(&out, 0);   // BI_RGB
  PutU32(&out, pixels_size);
  PutU32(&out, 2835);  // 72 dpi
  PutU32(&out, 2835);
  PutU32(&out, 0);
  PutU32(&out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uchar* line = rgb.constScanLine(y);
    QByteArray row(static_cast<qsizetype>(row_size), '\0');
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<char>(line[3 * x + 2]);
      row[3 * x + 1] = static_cast<char>(line[3 * x + 1]);
      row[3 * x + 2] = static_cast<char>(line[3 * x]);
    }
    out.append(row);
  }
  return out;
}
