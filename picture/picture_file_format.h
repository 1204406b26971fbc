// A picture written in the format its file name asks for: "Export value…"
// of a graphic field writes PNG or JPEG by the name typed, BMP otherwise.
#pragma once

#include <QByteArray>
#include <QString>

// The BMP `bmp` as the file `file_name` should hold: PNG for a name ending
// .png, JPEG for .jpg or .jpeg (any case), else `bmp` unchanged. Throws
// std::runtime_error when the BMP cannot be read or the picture written.
QByteArray PictureFileNamed(const QString& file_name, const QByteArray& bmp);
