// A field value as a file and a file as a field value: what "Export value…"
// writes and what "Import file…" (or a file dropped on the editor) stores.
//
// Graphic: a .bmp, the BMP without the 8-byte graphic header (a value
// stored without the header goes out as it is); in, a BMP as it is or any
// picture the image readers know converted to BMP, stored with the header.
// Memo: UTF-8 text with the line ends as stored; in, UTF-8, or the table's
// code page when the file is not valid UTF-8, line ends as in the file.
// Formatted memo: out as its plain text; it cannot be stored from text.
// Binary, OLE and bytes: the raw bytes both ways.
#pragma once

#include <QByteArray>
#include <QString>

#include "dataaccess/field_type.h"

class TField;

// "bmp", "txt" or "bin".
QString ValueFileSuffix(TFieldType type);

// The file's content for the field's value in the current record.
QByteArray ValueFileBytes(const TField& field);

// The value to store for a file's content. Throws, before anything is
// stored, when the file cannot be one: not a picture ("Bitmap image is not
// valid"), text the code page cannot hold (as typing), a formatted memo.
QByteArray ValueFromFile(const TField& field, const QByteArray& file);

// The whole file; throws "Cannot open file "NAME". REASON" when it cannot
// be read.
QByteArray ReadWholeFile(const QString& path);
// Writes the file through a temporary one, so a failed write leaves what
// was there; throws "Cannot write file "NAME". REASON".
void WriteWholeFile(const QString& path, const QByteArray& bytes);
