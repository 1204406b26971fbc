// What a grid cell shows for a BLOB value, worked out from as little of the
// value as possible: memo → its first line; formatted memo → the first line
// of its plain text; graphic → "(Graphic 149×125, 38886 bytes)"; binary →
// "(Binary, 12 bytes)"; OLE → "(OLE, 365928 bytes)"; empty → "".
#pragma once

#include <QString>
#include <cstdint>
#include <string_view>

#include "paradox/codepage.h"
#include "paradox/field_descriptor.h"

// `head` is the start of the value (all of it when head.size() == length).
// False when the head is too short to tell; pass the whole value then.
bool BlobDisplayText(paradox::FieldType type, std::string_view head, uint64_t length,
                     const paradox::CodePage& code_page, QString* text);

// Graphic cell text from the start of the BMP file.
QString GraphicDisplayText(std::string_view bmp_head, uint64_t length);
