#include "picture/bitmap.h"

#include <QFile>
#include <stdexcept>

#include "paradox/graphic_header.h"
#include "picture/bmp_encoder.h"
#include "picture/picture_check.h"
#include "picture/picture_to_bmp.h"

namespace {

constexpr int kFileHeaderSize = 14;

[[noreturn]] void Fail(const char* message) { throw std::runtime_error(message); }

}  // namespace

void TBitmap::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  LoadFromBytes(file.readAll());
}

void TBitmap::LoadFromBytes(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    bytes_.clear();
    image_ = QImage();
    return;
  }
  if (bytes.size() < kFileHeaderSize) Fail("Stream read error");
  // A damaged file may still decode, with grey or blank where its data is
  // missing; a huge one would take the memory its header claims.
  const std::string problem =
      picture::PictureFileProblem(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!problem.empty()) throw std::runtime_error(problem);
  if (!bytes.startsWith("BM")) {
    // Another picture format: stored as the BMP a graphic field holds.
    QByteArray bmp = PictureToBmp(bytes);
    if (bmp.isEmpty()) Fail("Bitmap image is not valid");
    bytes_ = std::move(bmp);
    image_ = QImage::fromData(bytes_, "BMP");
    return;
  }
  QImage image = QImage::fromData(bytes, "BMP");
  if (image.isNull()) Fail("Bitmap image is not valid");
  bytes_ = bytes;
  image_ = std::move(image);
}

QByteArray TBitmap::GraphicValue() const {
  if (bytes_.isEmpty()) return {};
  const std::string value = paradox::WithGraphicHeader(
      std::string_view(bytes_.constData(), static_cast<size_t>(bytes_.size())), paradox::kGraphicTypeBitmap);
  return QByteArray(value.data(), static_cast<qsizetype>(value.size()));
}

TBitmap TBitmap::FromImage(const QImage& image) {
  TBitmap bitmap;
  if (image.isNull()) return bitmap;
  bitmap.bytes_ = EncodeBmp24(image);
  bitmap.image_ = QImage::fromData(bitmap.bytes_, "BMP");
  return bitmap;
}

TBitmap TBitmap::FittedTo(int max_side) const {
  if (image_.isNull() || (image_.width() <= max_side && image_.height() <= max_side)) return *this;
  return FromImage(image_.scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
