// Storing a picture in a graphic field, the one path for a picture chosen
// on the picture view, a picture file imported or dropped, and a picture
// pasted on a graphic cell of the grid. A picture whose BMP would be larger
// than 20 MB asks first: stored scaled to fit 2000 pixels, stored full
// size, or not stored.
#pragma once

#include <QString>

class TBitmap;
class TTable;

// The BMP size past which the window asks, and the side it scales to.
inline constexpr qint64 kLargePictureBytes = qint64{20} << 20;
inline constexpr int kScaledPictureSide = 2000;

// Stores `bitmap` (empty: the value is cleared) as the value of graphic
// field `field` of the table's current record, and posts the record.
// Throws "No graphic field is selected" when `field` is not the table's,
// and what the table raises; either way, and when the user cancels, a
// record that was not being edited is left as it was.
void StorePicture(TTable& table, const QString& field, const TBitmap& bitmap);
