// Memo (M) values: text in the table's code page. The editor works with "\n"
// line ends; stored values keep their own convention (most use CR LF).
#pragma once

#include <QString>
#include <string>

#include "paradox/codepage.h"

// Decodes every byte; undefined bytes map to code points that encode back.
QString MemoText(const std::string& bytes, const paradox::CodePage& code_page);

// CR LF and lone CR become "\n".
QString NormalizeLineEnds(const QString& text);

// Encodes editor text for a memo that now holds `original`. Lines the edit
// did not touch keep their line ends byte for byte (CR LF, LF or lone CR);
// new lines take the original's most used line end (CR LF when it has
// none). Characters without a mapping take the code page's best fit; a
// character with none throws EDatabaseError naming the field.
std::string EncodeMemoText(const QString& text, const std::string& original,
                           const paradox::CodePage& code_page, const QString& field_name);

// Encodes text as it is (line ends included) with the same best fit and
// the same error as EncodeMemoText.
std::string EncodeMemoBytes(const QString& text, const paradox::CodePage& code_page,
                            const QString& field_name);

// The first line, shortened for a grid cell.
QString FirstLine(const QString& text);
