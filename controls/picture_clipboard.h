// Pictures to and from the clipboard, for every control that copies or
// pastes a graphic value (the picture view, the grid's graphic cells).
#pragma once

#include <QByteArray>
#include <QImage>

// The picture a graphic value holds (the BMP after its 8-byte header, or a
// bare BMP); a null image when it holds none.
QImage PictureOfGraphicValue(const QByteArray& value);
// Puts `picture` on the clipboard; a null picture leaves it as it was.
void CopyPictureToClipboard(const QImage& picture);
// The clipboard's picture, or a null image.
QImage PictureFromClipboard();
