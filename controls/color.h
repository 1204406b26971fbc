// Colours as 0x00BBGGRR values, and the named system colours the window uses.
#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

using TColor = uint32_t;

// System colours carry the high bit; ToQColor resolves them from the palette.
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;

QColor ToQColor(TColor color);

// Paints `widget`'s background (its palette's Window role) in `color`.
void SetWindowColor(QWidget* widget, TColor color);
