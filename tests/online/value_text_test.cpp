/*
 * Tests for turning variable values into text, each checking the exact strings. CplVarValueText
 * takes a format and a mark flag, CplVarEditText takes only the value, and CplWordCharText shows
 * the two bytes of a word. Val builds every value the tests pass in, and the two table tests loop
 * over their cases.
 */
#include "online/value_text.h"

#include <gtest/gtest.h>

namespace {

// All four fields are set, and the type picks which one is shown. For example, dtLongInt with Word
// 0 and Long -2 gives FFFFFFFEh, and dtInteger with Word 0x0042 gives ×,'B'.
TCplVarValue Val(TZkDataType type, std::uint16_t word = 0, std::int32_t l = 0, double real = 0) {
    TCplVarValue v;
    v.DataType = type;
    v.Word = word;
    v.Long = l;
    v.Real = real;
    return v;
}

} // namespace

TEST(ValueText, EveryTypeInEveryFormat) {
    struct Case {
        TCplVarValue value;
        std::uint8_t format;
        const char* text;
    };
    // dtInteger reads Word as signed: uint16_t(-123) shows as FF85h in hex and -123 by default.
    // Reals keep their decimal text under dfHex and dfChars. A date whose whole part is 0 shows
    // --/--/--, even at 0.75.
    const Case cases[] = {
        {Val(dtWord, 255), dfHex, "00FFh"},
        {Val(dtWord, 65535), dfHex, "FFFFh"},
        {Val(dtWord, 65535), dfDefault, "65535"},
        {Val(dtWord, 65535), dfExponent, "65535"},
        {Val(dtWord, 0x4142), dfChars, "'A','B'"},
        {Val(dtInteger, std::uint16_t(-123)), dfHex, "FF85h"},
        {Val(dtInteger, std::uint16_t(-1)), dfHex, "FFFFh"},
        {Val(dtInteger, std::uint16_t(-123)), dfDefault, "-123"},
        {Val(dtInteger, 0x0042), dfChars, "\u00D7,'B'"},
        {Val(dtLongInt, 0, -2), dfHex, "FFFFFFFEh"},
        {Val(dtLongInt, 0, 0x41420043), dfChars, "'A','B',\u00D7,'C'"},
        {Val(dtLongInt, 0, -100000), dfDefault, "-100000"},
        {Val(dtReal, 0, 0, 12.5), dfDefault, "12.5"},
        {Val(dtReal, 0, 0, 12.5), dfHex, "12.5"},
        {Val(dtReal, 0, 0, 12.5), dfChars, "12.5"},
        {Val(dtReal, 0, 0, 12345.0), dfExponent, "1E+004"},
        {Val(dtReal, 0, 0, -0.00456), dfExponent, "-5E-003"},
        {Val(dtReal, 0, 0, 0), dfExponent, "0E+000"},
        {Val(dtReal, 0, 0, 1.0 / 3), dfDefault, "0.33333333"},
        {Val(dtReal, 0, 0, 123456789.0), dfDefault, "1.2345679E8"},
        {Val(dtReal, 0, 0, 12345678.0), dfDefault, "12345678"},
        {Val(dtReal, 0, 0, 0.00001), dfDefault, "0.00001"},
        {Val(dtReal, 0, 0, 0.000002), dfDefault, "2E-6"},
        {Val(dtReal, 0, 0, -1e20), dfDefault, "-1E20"},
        {Val(dtDate, 0, 0, 0), dfHex, "--/--/--"},
        {Val(dtDate, 0, 0, 0.75), dfDefault, "--/--/--"},
        {Val(dtDate, 0, 0, 45000.5), dfDefault, "15/03/23"},
        {Val(dtTime, 0, 0, 45000.5), dfChars, "12:00:00"},
        {Val(dtTime, 0, 0, 0.999999999), dfDefault, "00:00:00"},
        {Val(dtString), dfDefault, "(desconhecido)"},
    };
    for (const Case& c : cases) {
        TCplVarFormat f;
        f.DisplayFormat = c.format;
        // The mark flag is true here, but none of these cases asks for dfFactors, so no case
        // expects the mark.
        EXPECT_EQ(CplVarValueText(c.value, f, true), QString::fromUtf8(c.text))
            << int(c.value.DataType) << " format " << int(c.format);
    }
}

TEST(ValueText, FactorsScaleEveryNumericTypeWithOrWithoutTheMark) {
    // The text is value × 0.5 + 2. For example, 21 gives 12.5, Integer -4 gives 0, and 1000000
    // gives 500002. With true, the text starts with (ƒ).
    TCplVarFormat f{dfFactors, 0.5, 2};
    EXPECT_EQ(CplVarValueText(Val(dtWord, 21), f, true), QString::fromUtf8("(\u0192) 12.5"));
    EXPECT_EQ(CplVarValueText(Val(dtWord, 21), f, false), "12.5");
    EXPECT_EQ(CplVarValueText(Val(dtInteger, std::uint16_t(-4)), f, false), "0");
    EXPECT_EQ(CplVarValueText(Val(dtLongInt, 0, 1000000), f, false), "500002");
    EXPECT_EQ(CplVarValueText(Val(dtReal, 0, 0, 1.0), f, false), "2.5");
    EXPECT_EQ(CplVarValueText(Val(dtDate, 0, 0, 0), f, false), "--/--/--");
}

TEST(ValueText, EditTextIgnoresTheFormat) {
    // Word 65535 stays unsigned while Integer 0xFFFF becomes -1, as in the default format of
    // CplVarValueText.
    EXPECT_EQ(CplVarEditText(Val(dtWord, 65535)), "65535");
    EXPECT_EQ(CplVarEditText(Val(dtInteger, std::uint16_t(-1))), "-1");
    EXPECT_EQ(CplVarEditText(Val(dtReal, 0, 0, 2.25)), "2.25");
    EXPECT_EQ(CplVarEditText(Val(dtLongInt, 0, -7)), "-7");
    EXPECT_EQ(CplVarEditText(Val(dtDate, 0, 0, 0)), "--/--/--");
    // A time of day alone is a date value other than 0: the edit text shows the date of day 0.
    EXPECT_EQ(CplVarEditText(Val(dtDate, 0, 0, 0.5)), "30/12/99");
    EXPECT_EQ(CplVarEditText(Val(dtTime, 0, 0, 0.25)), "06:00:00");
    EXPECT_EQ(CplVarEditText(Val(dtWeekDay)), "(formato desconhecido)");
}

TEST(ValueText, CharacterTextOfAWord) {
    struct Case {
        std::uint16_t word;
        const char* text;
    };
    // The high byte is shown first, and × stands for 0x00 and for bytes from 0x80 up. A comma
    // appears only before a quoted second byte, so 0x4100 gives 'A'× with no comma.
    for (const Case& c : {Case{0x4142, "'A','B'"}, Case{0x0042, "\u00D7,'B'"}, Case{0x4100, "'A'\u00D7"},
                          Case{0x0000, "\u00D7\u00D7"}, Case{0x7F20, "'\x7F',' '"}, Case{0x80FF, "\u00D7\u00D7"}})
        EXPECT_EQ(CplWordCharText(c.word), QString::fromUtf8(c.text)) << std::hex << c.word;
}
