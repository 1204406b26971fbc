// Fonts given the way a form designer stores them: a family name and a
// height in pixels (negative: character height without internal leading).
// Families missing on this system fall back to a similar sans serif, while
// the font keeps the configured family name.
#pragma once

#include <QFont>
#include <QString>

QFont MakeFont(const QString& family, int height, bool bold = false);
