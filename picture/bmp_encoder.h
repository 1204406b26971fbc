// Writes a picture as a Windows BMP file: 24 bits per pixel, uncompressed
// BI_RGB, 40-byte info header, rows bottom-up and padded to 4 bytes, the
// plainest form every Paradox reader accepts.
#pragma once

#include <QByteArray>
#include <QImage>

QByteArray EncodeBmp24(const QImage& image);
