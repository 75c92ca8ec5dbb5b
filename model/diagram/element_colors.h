#pragma once

#include "model/base/color.h"

#include <QString>

#include <cstdint>

// What a painter draws, for the colour table. The standard scheme looks at the low 7 bits;
// the macro-page scheme compares the whole byte first.
using TZkElementKind = std::uint8_t;

enum : TZkElementKind {
    ekBackground = 0,
    ekErased = 1,
    ekGridDot = 2,
    ekSheet = 3,
    ekBody = 4,
    ekBodySelected = 5,
    ekText = 6,
    ekTextOnDark = 7,
    ekLabelText = 8,
    ekSpare9 = 9,
    ekSpare10 = 10,
    ekParameter = 11,
    ekHook = 12,
    ekHookSelected = 13,
    ekConduit = 14,
    ekSpare15 = 15,
    ekConduitSelected = 16,
    ekConduitOpenEnd = 17,
    ekGrip = 18,
    ekGripActive = 19,
    ekMacConnector = 20,
    ekMacConnectorSelected = 21,
    ekHighlightFrame = 22,
};

// 0 = standard scheme (pages), 1 = macro-page scheme; any other value acts as 0.
// 0 at program start; the page editor sets it for the page it paints.
extern std::uint8_t ColorScheme;

// The fill colour of `kind` when `fill`, else its line colour, in the current scheme.
// clNone where the kind has no such colour (nothing is drawn).
TColor ElementColor(TZkElementKind kind, bool fill);
TColor ElementColorScheme0(TZkElementKind kind, bool fill);
TColor ElementColorScheme1(TZkElementKind kind, bool fill);

// Sets ColorScheme for a scope and puts the previous value back at its end.
class ScopedColorScheme {
public:
    explicit ScopedColorScheme(std::uint8_t scheme) : m_saved(ColorScheme) { ColorScheme = scheme; }
    ~ScopedColorScheme() { ColorScheme = m_saved; }
    ScopedColorScheme(const ScopedColorScheme&) = delete;
    ScopedColorScheme& operator=(const ScopedColorScheme&) = delete;

private:
    std::uint8_t m_saved;
};

// Name of a text size code: 0 "Pequeno", 1 "Médio", 2 "Grande", other "(desconhecido)".
QString TextSizeName(int size);
