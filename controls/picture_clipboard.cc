#include "controls/picture_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "paradox/graphic_header.h"

QImage PictureOfGraphicValue(const QByteArray& value) {
  const std::string_view bmp = paradox::WithoutGraphicHeader(std::string_view(value.constData(), value.size()),
                                                             paradox::kGraphicTypeBitmap);
  if (bmp.empty()) return QImage();
  return QImage::fromData(QByteArray::fromRawData(bmp.data(), static_cast<qsizetype>(bmp.size())), "BMP");
}

void CopyPictureToClipboard(const QImage& picture) {
  if (!picture.isNull()) QGuiApplication::clipboard()->setImage(picture);
}

QImage PictureFromClipboard() { return QGuiApplication::clipboard()->image(); }
