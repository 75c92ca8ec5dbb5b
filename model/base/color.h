#pragma once

#include <QColor>

#include <cstdint>

// A colour as the files store it: 0x00BBGGRR, or one of the special values below.
using TColor = std::int32_t;

constexpr TColor RGBColor(int r, int g, int b) { return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clSilver = RGBColor(0xC0, 0xC0, 0xC0);
constexpr TColor clGray = RGBColor(0x80, 0x80, 0x80);
// No colour: nothing is drawn with it.
constexpr TColor clNone = 0x1FFFFFFF;
// "The default colour" of whoever draws (a parameter's text colour).
constexpr TColor clDefault = 0x20000000;
// Colours of the desktop's theme: 0xFF000000 plus the index of the theme colour.
constexpr TColor clWindowText = TColor(0xFF000008u);
constexpr TColor clWindow = TColor(0xFF000005u);
constexpr TColor clBtnFace = TColor(0xFF00000Fu);
constexpr TColor clHighlight = TColor(0xFF00000Du);
constexpr TColor clHighlightText = TColor(0xFF00000Eu);

// The colour to paint with; an invalid QColor for clNone and clDefault.
QColor ColorToQColor(TColor color);
// The stored form of an opaque colour.
TColor QColorToColor(const QColor& color);
