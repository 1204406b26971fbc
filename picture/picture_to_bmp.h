// Pictures in other formats (PNG, JPEG, GIF, whatever Qt's image readers
// know) as the Windows BMP file a graphic field holds. Needs only Qt GUI, so
// pdxtool shares it.
#pragma once

#include <QByteArray>

// The picture in `file` as a 24-bit BMP (EncodeBmp24); transparent parts
// are laid over white. Empty when no image reader recognises the bytes;
// std::runtime_error ("Picture file is damaged: …", "Picture is too large to
// decode: …") when one does but cannot read it whole or within the memory
// limit.
QByteArray PictureToBmp(const QByteArray& file);
