// The readable form of Bytes (Y) fields: two hexadecimal digits per byte,
// separated by single spaces ("31 00 32"). The field stores no length and is
// NUL padded, so trailing zero bytes are left out when shown and added back
// when parsed.
#pragma once

#include <QString>
#include <string>

QString BytesToReadable(const std::string& bytes);

// Exactly `width` bytes, zero padded. Input that is not in the readable form
// or holds more than `width` bytes throws EDatabaseError naming the field.
std::string ReadableToBytes(const QString& text, int width, const QString& field_name);
