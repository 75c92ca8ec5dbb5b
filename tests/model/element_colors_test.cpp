/*
 * Checks the line and fill colours of each element kind under both colour schemes, how the global
 * ColorScheme byte picks between them, that ScopedColorScheme restores the previous scheme, the
 * conversion of stored colours to QColor and back, and the text size names. Each row of kRows
 * gives, for one kind byte, the line and fill colours under scheme 0 and under scheme 1.
 */
#include "model/diagram/element_colors.h"

#include <gtest/gtest.h>

namespace {

// This is the colour that scheme 1 uses for the background and for the fill of kinds 3 and 4.
constexpr TColor kMacro = RGBColor(0xD4, 0xFF, 0xD4);

struct KindRow {
    int kind;
    TColor line0, fill0, line1, fill1;
};

// Both schemes, every kind of the table and the bytes around it.
const KindRow kRows[] = {
    {0, 0xFFFFFF, 0xFFFFFF, kMacro, kMacro},
    {1, RGBColor(0x80, 0x80, 0x80), RGBColor(0xE0, 0xE0, 0xE0), RGBColor(0x80, 0x80, 0x80), RGBColor(0xE0, 0xE0, 0xE0)},
    {2, RGBColor(0x80, 0x80, 0x80), clNone, RGBColor(0x80, 0x80, 0x80), clNone},
    {3, clBlack, clWhite, clBlack, kMacro},
    {4, clBlack, clWhite, clBlack, kMacro},
    {5, clBlack, clSilver, clBlack, clSilver},
    {6, clBlack, clWhite, clBlack, clWhite},
    {7, clWhite, clBlack, clWhite, clBlack},
    {8, RGBColor(0x80, 0x00, 0x80), clWhite, RGBColor(0x80, 0x00, 0x80), clWhite},
    {9, RGBColor(0x80, 0x80, 0x80), RGBColor(0xF0, 0xF0, 0xF0), RGBColor(0x80, 0x80, 0x80), RGBColor(0xF0, 0xF0, 0xF0)},
    {10, RGBColor(0x80, 0x80, 0x80), RGBColor(0xFF, 0xFF, 0x00), RGBColor(0x80, 0x80, 0x80), RGBColor(0xFF, 0xFF, 0x00)},
    {11, RGBColor(0x80, 0x00, 0x00), clNone, RGBColor(0x80, 0x00, 0x00), clNone},
    {12, clBlack, clBlack, clBlack, clBlack},
    {13, clBlack, RGBColor(0x00, 0xFF, 0xFF), clBlack, RGBColor(0x00, 0xFF, 0xFF)},
    {14, clBlack, clNone, clBlack, clNone},
    {15, clRed, clNone, clRed, clNone},
    {16, RGBColor(0x00, 0x00, 0xFF), clNone, RGBColor(0x00, 0x00, 0xFF), clNone},
    {17, RGBColor(0xFF, 0x00, 0xFF), clNone, RGBColor(0xFF, 0x00, 0xFF), clNone},
    {18, clBlack, clNone, clBlack, clNone},
    {19, clNone, clRed, clNone, clRed},
    {20, clRed, RGBColor(0xFF, 0xFF, 0x93), clRed, RGBColor(0xFF, 0xFF, 0x93)},
    {21, clRed, RGBColor(0xFF, 0xFF, 0x00), clRed, RGBColor(0xFF, 0xFF, 0x00)},
    {22, clRed, clNone, clRed, clNone},
    {23, clBlack, clWhite, clBlack, clWhite},
    {127, clBlack, clWhite, clBlack, clWhite},
    // The standard scheme looks at the low 7 bits; the macro scheme decides 0, 3, 4 and 5 on
    // the whole byte only, so 0x80 | k falls through to the standard colours of k.
    {0x80, clWhite, clWhite, clWhite, clWhite},
    {0x83, clBlack, clWhite, clBlack, clWhite},
    {0x85, clBlack, clSilver, clBlack, clSilver},
    {0x93, clNone, clRed, clNone, clRed},
    {0xFF, clBlack, clWhite, clBlack, clWhite},
};

// Resets the global ColorScheme after each test, so a test that sets it cannot leak into later
// ones.
class ElementColors : public ::testing::Test {
protected:
    ~ElementColors() override { ColorScheme = 0; }
};

TEST_F(ElementColors, BothSchemesByKind) {
    for (const KindRow& row : kRows) {
        const auto kind = TZkElementKind(row.kind);
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(ElementColorScheme0(kind, false), row.line0);
        EXPECT_EQ(ElementColorScheme0(kind, true), row.fill0);
        EXPECT_EQ(ElementColorScheme1(kind, false), row.line1);
        EXPECT_EQ(ElementColorScheme1(kind, true), row.fill1);
    }
}

TEST_F(ElementColors, CurrentSchemeFollowsTheGlobalByte) {
    const struct {
        std::uint8_t scheme;
        TColor background;
    } cases[] = {{0, clWhite}, {1, kMacro}, {2, clWhite}, {255, clWhite}};
    for (const auto& c : cases) {
        ColorScheme = c.scheme;
        EXPECT_EQ(ElementColor(ekBackground, false), c.background) << int(c.scheme);
        EXPECT_EQ(ElementColor(ekBody, true), c.scheme == 1 ? kMacro : clWhite) << int(c.scheme);
        // 0x83 has its high bit set, so the macro scheme does not recognise it as kind 3 and it
        // gets the standard white fill under every scheme.
        EXPECT_EQ(ElementColor(0x83, true), clWhite) << int(c.scheme);
    }
}

TEST_F(ElementColors, ScopedSchemePutsThePreviousOneBack) {
    ColorScheme = 1;
    {
        ScopedColorScheme forced(0);
        EXPECT_EQ(ElementColor(ekSheet, true), clWhite);
    }
    // When the guard leaves scope it puts back the scheme that was active before it, here 1.
    EXPECT_EQ(ColorScheme, 1);
    EXPECT_EQ(ElementColor(ekSheet, true), kMacro);
}

TEST(Colors, StoredColoursMapToScreenColours) {
    EXPECT_EQ(ColorToQColor(RGBColor(0x12, 0x34, 0x56)), QColor(0x12, 0x34, 0x56));
    // A stored colour keeps red in its low byte, so 0x00563412 is red 0x12, green 0x34, blue 0x56.
    // clNone and clDefault map to an invalid QColor, while clBtnFace maps to a valid one.
    EXPECT_EQ(ColorToQColor(0x00563412), QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
    EXPECT_TRUE(ColorToQColor(clBtnFace).isValid());
    EXPECT_EQ(QColorToColor(QColor(0xFF, 0xFF, 0x93)), RGBColor(0xFF, 0xFF, 0x93));
}

TEST(TextSizeNames, ByCode) {
    EXPECT_EQ(TextSizeName(0), QStringLiteral("Pequeno"));
    EXPECT_EQ(TextSizeName(1), QStringLiteral("Médio"));
    EXPECT_EQ(TextSizeName(2), QStringLiteral("Grande"));
    // Any code outside 0 to 2, including negative ones, gets the unknown text.
    EXPECT_EQ(TextSizeName(3), QStringLiteral("(desconhecido)"));
    EXPECT_EQ(TextSizeName(-1), QStringLiteral("(desconhecido)"));
}

} // namespace
