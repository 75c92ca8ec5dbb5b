/*
 * Maps an element kind to the line or fill colour that painters use, in one of two schemes chosen
 * by the global ColorScheme. Scheme 0 reads a table indexed by the kind's low 7 bits. Scheme 1
 * overrides the background, sheet, body and selected body and passes every other kind to scheme 0.
 * ElementColor is the only function that reads ColorScheme, so changing that global changes what
 * every later call returns. TextSizeName turns a text size code into its display word.
 */
#include "model/diagram/element_colors.h"

std::uint8_t ColorScheme = 0;

namespace {

// Line and fill colour of one element kind; clNone leaves that part undrawn.
struct KindColors {
    TColor line;
    TColor fill;
};

// Standard scheme, by element kind.
constexpr KindColors kStandard[] = {
    {RGBColor(0xFF, 0xFF, 0xFF), RGBColor(0xFF, 0xFF, 0xFF)}, // ekBackground
    {RGBColor(0x80, 0x80, 0x80), RGBColor(0xE0, 0xE0, 0xE0)}, // ekErased
    {RGBColor(0x80, 0x80, 0x80), clNone},                     // ekGridDot
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0xFF)}, // ekSheet
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0xFF)}, // ekBody
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0xC0, 0xC0, 0xC0)}, // ekBodySelected
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0xFF)}, // ekText
    {RGBColor(0xFF, 0xFF, 0xFF), RGBColor(0x00, 0x00, 0x00)}, // ekTextOnDark
    {RGBColor(0x80, 0x00, 0x80), RGBColor(0xFF, 0xFF, 0xFF)}, // ekLabelText
    {RGBColor(0x80, 0x80, 0x80), RGBColor(0xF0, 0xF0, 0xF0)}, // ekSpare9
    {RGBColor(0x80, 0x80, 0x80), RGBColor(0xFF, 0xFF, 0x00)}, // ekSpare10
    {RGBColor(0x80, 0x00, 0x00), clNone},                     // ekParameter
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0x00, 0x00, 0x00)}, // ekHook
    {RGBColor(0x00, 0x00, 0x00), RGBColor(0x00, 0xFF, 0xFF)}, // ekHookSelected
    {RGBColor(0x00, 0x00, 0x00), clNone},                     // ekConduit
    {RGBColor(0xFF, 0x00, 0x00), clNone},                     // ekSpare15
    {RGBColor(0x00, 0x00, 0xFF), clNone},                     // ekConduitSelected
    {RGBColor(0xFF, 0x00, 0xFF), clNone},                     // ekConduitOpenEnd
    {RGBColor(0x00, 0x00, 0x00), clNone},                     // ekGrip
    {clNone, RGBColor(0xFF, 0x00, 0x00)},                     // ekGripActive
    {RGBColor(0xFF, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0x93)}, // ekMacConnector
    {RGBColor(0xFF, 0x00, 0x00), RGBColor(0xFF, 0xFF, 0x00)}, // ekMacConnectorSelected
    {RGBColor(0xFF, 0x00, 0x00), clNone},                     // ekHighlightFrame
};

constexpr TColor kMacroPage = RGBColor(0xD4, 0xFF, 0xD4);

} // namespace

TColor ElementColorScheme0(TZkElementKind kind, bool fill) {
    // Bit 7 is dropped, so 0x84 gets the ekBody colours; codes 23 to 127 after masking fall back
    // to a white fill and a black line.
    const unsigned k = kind & 0x7Fu;
    if (k >= std::size(kStandard)) return fill ? clWhite : clBlack;
    return fill ? kStandard[k].fill : kStandard[k].line;
}

TColor ElementColorScheme1(TZkElementKind kind, bool fill) {
    switch (kind) {
    // The background gets the same colour for line and fill.
    case ekBackground: return kMacroPage;
    case ekSheet:
    case ekBody: return fill ? kMacroPage : clBlack;
    case ekBodySelected: return fill ? clSilver : clBlack;
    // This switch compares the whole byte, so 0x84 does not match ekBody here; it reaches scheme
    // 0, which masks it to 4 and gives the standard body colours.
    default: return ElementColorScheme0(kind, fill);
    }
}

TColor ElementColor(TZkElementKind kind, bool fill) {
    // Any value other than 1, such as 2, uses scheme 0.
    return ColorScheme == 1 ? ElementColorScheme1(kind, fill) : ElementColorScheme0(kind, fill);
}

QString TextSizeName(int size) {
    switch (size) {
    case 0: return QStringLiteral("Pequeno");
    case 1: return QStringLiteral("Médio");
    case 2: return QStringLiteral("Grande");
    default: return QStringLiteral("(desconhecido)");
    }
}
