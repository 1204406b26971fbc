// A Windows bitmap read from a picture file. A BMP file's bytes are kept as
// they are, so storing the picture stores exactly the file that was chosen;
// other formats Qt's image readers know (PNG, JPEG, GIF...) become a 24-bit
// BMP.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class TBitmap {
 public:
  // Throws std::runtime_error: "Bitmap image is not valid" when the file is
  // not a picture, "Picture file is damaged: …" when it does not decode
  // whole, "Picture is too large to decode: …" past the memory limit,
  // "Stream read error" when it is shorter than the BMP file header. An
  // empty file gives an empty picture.
  void LoadFromFile(const QString& fileName);
  // Same rules for bytes already in memory.
  void LoadFromBytes(const QByteArray& bytes);

  // A picture already decoded (the clipboard's), as a 24-bit BMP.
  static TBitmap FromImage(const QImage& image);
  // The picture scaled down, smoothly and keeping its shape, so that
  // neither side is longer than `max_side` pixels: a 24-bit BMP. A picture
  // that fits already is returned as it is.
  TBitmap FittedTo(int max_side) const;

  bool Empty() const { return bytes_.isEmpty(); }
  const QByteArray& Bytes() const { return bytes_; }
  const QImage& Image() const { return image_; }

  // The value of a graphic field holding this picture: the 8-byte graphic
  // header (count 1, type 0x0100, size) followed by the BMP file. Empty when
  // the picture is empty.
  QByteArray GraphicValue() const;

 private:
  QByteArray bytes_;
  QImage image_;
};
