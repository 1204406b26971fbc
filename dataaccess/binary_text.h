// Binary (B) values as text: one character per byte, Latin-1, so every byte
// value has its own character and an unchanged text stores the same bytes.
// Control bytes other than tab and LF are shown as their control pictures
// (00 as U+2400 and so on, 7F as U+2421), which keeps NUL and CR intact in
// a text editor.
#pragma once

#include <QString>
#include <string>

QString BinaryText(const std::string& bytes);

// The inverse; raw control characters are accepted too. A character that is
// neither Latin-1 nor a control picture throws EDatabaseError.
std::string BinaryBytes(const QString& text, const QString& field_name);
