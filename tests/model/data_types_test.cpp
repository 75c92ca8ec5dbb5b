/*
 * Checks the conversions between controller data values and their text: type names and letters,
 * date, time and week-day text in both directions, literal validation and reference detection, the
 * controller's 32-bit float, packing constants into words, word lengths per type, model names and
 * natural string ordering. Most tests are table-driven. Each case goes through the function under
 * test, and the failing input is streamed into the assertion message. ZkAny marks a date, time or
 * week-day field that matches any value, and it prints as XX.
 */
#include "model/base/data_types.h"
#include "model/base/errors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Codes 0 to 10 each have their own name and letter, and 11 falls past the table and reads as
// unknown. 0x83 shows that the high bit is masked off, so it reads the same as 3, Word.
TEST(DataTypes, NamesAndLettersIgnoreTheFlagBit) {
    struct Case {
        TZkDataType type;
        const char16_t* name;
        char letter;
    };
    const std::vector<Case> cases = {
        {0, u"(Indefinido)", '?'}, {1, u"Lógico", 'G'}, {2, u"Byte", 'B'},        {3, u"Word", 'W'},
        {4, u"Inteiro", 'I'},      {5, u"Real", 'R'},   {6, u"String", 'S'},      {7, u"Int. Longo", 'L'},
        {8, u"Data", 'D'},         {9, u"Hora", 'H'},   {10, u"Dia semana", 'M'}, {11, u"(Desconhecido)", '*'},
        {0x83, u"Word", 'W'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZkDataTypeName(c.type), QString::fromUtf16(c.name)) << int(c.type);
        EXPECT_EQ(ZkDataTypeLetter(c.type), QChar(c.letter)) << int(c.type);
    }
    // Direction 2 lies outside the known directions and gets the unknown text.
    EXPECT_EQ(ZkDirectionName(2), "(Desconhecido)");
    EXPECT_EQ(ZkDirectionName(drSaida), QStringLiteral("Saída"));
}

TEST(DataTypes, DateTextForms) {
    // Years print as their last two digits, so 2024 gives 24.
    EXPECT_EQ(ZkDateToStr({5, 3, 2024}), "05/03/24");
    EXPECT_EQ(ZkDateToStr({ZkAny, 2, ZkAny}), "XX/02/XX");
    // A zero day prints as XX, just like ZkAny, and the year 2009 keeps its leading zero as 09.
    EXPECT_EQ(ZkDateToStr({0, 12, 2009}), "XX/12/09");
    // In a time a zero hour prints as 00, not XX. Only ZkAny becomes XX there.
    EXPECT_EQ(ZkTimeToStr({0, ZkAny, 7}), "00:XX:07");
    EXPECT_EQ(ZkWeekDayToStr(ZkAny), "Qualquer");
    // Week day 0 reads as any day, the same as ZkAny.
    EXPECT_EQ(ZkWeekDayToStr(0), "Qualquer");
    EXPECT_EQ(ZkWeekDayToStr(6), QStringLiteral("Sábado"));
}

TEST(DataTypes, DateParsing) {
    struct Case {
        const char* text;
        bool ok;
        TZkDate expected;
    };
    // Fields left off the end become ZkAny, and two-digit years land in the 2000s (24 gives 2024).
    // The day is checked against the month, and against leap years when a year is given: 29/02
    // passes with year XX or 24 but fails with 23. Days 0 and 32, month 13, a three-digit year,
    // text without a slash and letters in a field all throw.
    const std::vector<Case> cases = {
        {"XX/XX/XX", true, {ZkAny, ZkAny, ZkAny}},
        {"05/03/24", true, {5, 3, 2024}},
        {"x/2", true, {ZkAny, 2, ZkAny}},
        {"7/", true, {7, ZkAny, ZkAny}},
        {"29/02/XX", true, {29, 2, ZkAny}},
        {"XX/02/XX", true, {ZkAny, 2, ZkAny}},
        {"29/02/23", false, {}},
        {"29/02/24", true, {29, 2, 2024}},
        {"30/02/XX", false, {}},
        {"31/04/24", false, {}},
        {"32/01/24", false, {}},
        {"0/01/24", false, {}},
        {"01/13/24", false, {}},
        {"01/01/100", false, {}},
        {"0101", false, {}},
        {"aa/01/24", false, {}},
    };
    for (const Case& c : cases) {
        // Starting from 1/1/1 means a successful parse must overwrite every field, including the
        // ones it sets to ZkAny.
        TZkDate d{1, 1, 1};
        if (c.ok) {
            ASSERT_NO_THROW(ZkStrToDate(c.text, d)) << c.text;
            EXPECT_EQ(d, c.expected) << c.text;
        } else {
            EXPECT_THROW(ZkStrToDate(c.text, d), EZkConvertError) << c.text;
        }
    }
    // All-any text parses and prints back unchanged.
    TZkDate any;
    ZkStrToDate("XX/XX/XX", any);
    EXPECT_EQ(ZkDateToStr(any), "XX/XX/XX");
}

TEST(DataTypes, TimeParsing) {
    TZkTime t;
    ZkStrToTime("12:", t);
    // A bare hour followed by its colon leaves the minutes and seconds as ZkAny.
    EXPECT_EQ(t, (TZkTime{12, ZkAny, ZkAny}));
    ZkStrToTime("xx:30:05", t);
    EXPECT_EQ(t, (TZkTime{ZkAny, 30, 5}));
    // Hours stop at 23 and minutes at 59. A lone number without a colon is not a time.
    EXPECT_THROW(ZkStrToTime("24:00:00", t), EZkConvertError);
    EXPECT_THROW(ZkStrToTime("12", t), EZkConvertError);
    EXPECT_THROW(ZkStrToTime("12:60", t), EZkConvertError);
}

TEST(DataTypes, WeekDayParsing) {
    // Surrounding blanks and letter case are ignored, and the abbreviation "seg" matches day 1.
    EXPECT_EQ(ZkStrToWeekDay("  qualquer "), ZkAny);
    EXPECT_EQ(ZkStrToWeekDay(" seg "), 1);
    EXPECT_EQ(ZkStrToWeekDay("Domingo"), 7);
    // "Sab" written without its accent yields 0 rather than 6, the day that prints as Sábado.
    EXPECT_EQ(ZkStrToWeekDay("Sab"), 0);
}

TEST(DataTypes, CheckLiteral) {
    struct Case {
        const char* text;
        TZkDataType type;
        bool allowRef;
        bool valid;
    };
    // Blank text passes for any type. Hex is written with a leading digit and a trailing H. Word
    // spans 0 to 65535. Byte accepts -128 but not -1H or 100H. Integer spans -32768 up to 0FFFFH,
    // and LongInt spans -2147483648 up to 0FFFFFFFFH. A quoted character fits the integer types
    // but not Real. TRUE and false fit Logic only. Names pass only when references are allowed.
    // Reals need a dot, not a comma.
    const std::vector<Case> cases = {
        {"", dtWord, false, true},
        {"  ", dtReal, false, true},
        {"0FFH", dtWord, false, true},
        {"-1", dtWord, false, false},
        {"65535", dtWord, false, true},
        {"65536", dtWord, false, false},
        {"-128", dtByte, false, true},
        {"-1H", dtByte, false, false},
        {"100H", dtByte, false, false},
        {"'A'", dtInteger, false, true},
        {"'A'", dtReal, false, false},
        {"'A'", dtLongInt, false, true},
        {"TRUE", dtLogic, false, true},
        {"false", dtLogic, false, true},
        {"TRUE", dtWord, false, false},
        {"NIVEL", dtWord, true, true},
        {"NIVEL", dtWord, false, false},
        {"\"abc\"", dtString, false, true},
        {"\"abc\"", dtUndefined, false, true},
        {"\"abc\"", dtWord, false, false},
        {"\"abc", dtString, false, false},
        {"12:30", dtWord, false, true}, // times and dates do not look at the type
        {"31/04/24", dtDate, false, false},
        {"segunda", dtWeekDay, false, true},
        {"qualquer", dtWeekDay, false, true},
        {"DIA", dtWeekDay, true, true},
        {"DIA", dtWeekDay, false, false},
        {"1.5", dtReal, false, true},
        {"-2.5e3", dtReal, false, true},
        {"1,5", dtReal, false, false},
        {"1e39", dtReal, false, false}, // beyond what the controller float holds
        {"1e39", dtUndefined, false, true},
        {"-32768", dtInteger, false, true},
        {"-32769", dtInteger, false, false},
        {"0FFFFH", dtInteger, false, true},
        {"-2147483648", dtLongInt, false, true},
        {"2147483648", dtLongInt, false, false},
        {"0FFFFFFFFH", dtLongInt, false, true},
        {"5", dtString, false, false},
        {"A.B", dtWord, true, false},
    };
    // Each row gives the text, the target type, whether a reference is allowed, and the expected
    // verdict.
    for (const Case& c : cases)
        EXPECT_EQ(ZkCheckLiteral(c.text, c.type, c.allowRef), c.valid) << c.text << " type " << int(c.type);
}

TEST(DataTypes, IsReference) {
    struct Case {
        const char* text;
        TZkDataType type;
        bool tildeLiteral;
        bool reference;
    };
    // A reference is a name of letters, digits and underscores that does not start with a digit,
    // ignoring surrounding blanks. Dots, quoted strings, logic words and week-day names other than
    // DIA are not references. ~X counts as a reference unless the tilde flag treats it as a
    // literal.
    const std::vector<Case> cases = {
        {"SEGUNDA", dtWeekDay, false, false}, {"NIVEL", dtWord, false, true},  {" nivel ", dtWord, false, true},
        {"A.B", dtWord, false, false},        {"A_B", dtWord, false, true},    {"1ABC", dtWord, false, false},
        {"\"X\"", dtString, false, false},    {"true", dtLogic, false, false}, {"QUALQUER", dtWeekDay, false, false},
        {"~X", dtWord, false, true},          {"~X", dtWord, true, false},     {"DIA", dtWeekDay, false, true},
        {"", dtWord, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZkIsReference(c.text, c.type, c.tildeLiteral), c.reference) << c.text;
    // A non-ASCII accent between letters also stops text from being a name.
    EXPECT_FALSE(ZkIsReference(QStringLiteral("A´B"), dtWord, false));
}

TEST(ControllerFloat, KnownValues) {
    struct Case {
        double value;
        std::uint32_t bits;
    };
    // From these rows the top byte is the exponent, where 0x80 means 2^0, bit 23 is the sign, and
    // the low 23 bits are a fraction below an implied leading one. For example, 3.0 = 1.5 × 2^1
    // gives exponent 0x81 and fraction 0x400000, so 0x81400000. Zero is the all-zero word.
    const std::vector<Case> cases = {
        {1.0, 0x80000000},
        {3.0, 0x81400000},
        {-1.0, 0x80800000},
        {0.5, 0x7F000000},
        {0.0, 0},
        {2.0, 0x81000000},
        {-2.0, 0x81800000},
        // 0.1 truncates its fraction rather than rounding it up
        {0.1, 0x7C4CCCCC},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZkRealToFloat(c.value), c.bits) << c.value;
        // 0.1 is skipped in the reverse check because its truncated fraction cannot convert back
        // to exactly 0.1.
        if (c.value != 0.1) {
            EXPECT_EQ(ZkFloatToReal(c.bits), c.value);
        }
    }
}

TEST(ControllerFloat, RoundTripKeepsTwentyThreeBits) {
    for (double v : {123.456, -0.0009765625, 65535.0, 1e30, -7.25e-30, 3.14159265}) {
        const double back = ZkFloatToReal(ZkRealToFloat(v));
        // Only 23 fraction bits survive, so the error stays within |v| × 2^-23. The sign must
        // survive too, even for tiny negative values.
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -23)) << v;
        EXPECT_EQ(std::signbit(back), std::signbit(v));
    }
}

TEST(ControllerFloat, RefusesValuesItCannotHold) {
    // Values above the largest exponent or below the smallest, NaN and infinity are rejected by
    // the check, and conversion throws for them.
    for (double v : {1e39, -1e39, std::ldexp(1.0, 128), 1e-39, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(ZkRealFitsFloat(v)) << v;
        EXPECT_THROW(ZkRealToFloat(v), EZkError) << v;
    }
    // 2^-128 would be exponent byte 0 with a zero fraction, the word that means zero.
    EXPECT_FALSE(ZkRealFitsFloat(std::ldexp(1.0, -128)));
    // 2^-127 is the smallest value that fits: exponent byte 0x01 with a zero fraction.
    EXPECT_EQ(ZkRealToFloat(std::ldexp(1.0, -127)), 0x01000000u);
    // 1.5 × 2^127 uses the top exponent byte 0xFF.
    EXPECT_EQ(ZkRealToFloat(std::ldexp(1.5, 127)), 0xFF400000u);
}

TEST(ConstToWords, Table) {
    struct Case {
        const char* text;
        TZkDataType type;
        bool ok;
        int count;
        std::vector<std::uint8_t> bytes;
    };
    // The bytes show the word order. 100000 is 0x000186A0, and its high word 0x0001 comes first as
    // 01 00, followed by the low word 0x86A0 as A0 86. A Real is packed the same way from its
    // float bits: 1.0 is 0x80000000, which gives 00 80 00 00. Byte has no word length, so it
    // fails, as do logic words, names and -1 for a Word.
    const std::vector<Case> cases = {
        {"100000", dtLongInt, true, 2, {0x01, 0x00, 0xA0, 0x86}},
        {"-1", dtInteger, true, 1, {0xFF, 0xFF, 0x00, 0x00}},
        {"0FFH", dtWord, true, 1, {0xFF, 0x00, 0x00, 0x00}},
        {"'A'", dtWord, true, 1, {0x41, 0x00, 0x00, 0x00}},
        {"1.0", dtReal, true, 2, {0x00, 0x80, 0x00, 0x00}},
        {"3", dtReal, true, 2, {0x40, 0x81, 0x00, 0x00}},
        {"-1", dtReal, true, 2, {0x80, 0x80, 0x00, 0x00}},
        {"0FFFFFFFFH", dtLongInt, true, 2, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"1e39", dtReal, false, 0, {}},
        {"12", dtByte, false, 0, {}}, // bytes have no word length
        {"TRUE", dtLogic, false, 0, {}},
        {"NIVEL", dtWord, false, 0, {}}, // a reference is no constant
        {"-1", dtWord, false, 0, {}},
    };
    for (const Case& c : cases) {
        // The buffer is prefilled with 0xEE and count starts at -1, so any byte or count the
        // conversion did not write stands out.
        std::array<std::uint8_t, 4> words{0xEE, 0xEE, 0xEE, 0xEE};
        int count = -1;
        const bool ok = ZkConstToWords(c.text, c.type, words, true, count);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(std::vector<std::uint8_t>(words.begin(), words.end()), c.bytes) << c.text;
    }
}

// A number the property check accepts must convert, and one it refuses must not: both read
// numbers with one parser, plain decimal text whatever the process locale groups with.
TEST(ConstToWords, AcceptsExactlyWhatTheCheckAccepts) {
    // The texts mix group separators, exponents, signs, hex forms, blanks, non-ASCII digits and
    // values too large for any of the four types.
    const char* texts[] = {"1,000",        "1,000,000",
                           "1.000",        "1.5",
                           "-0.5",         "65535.5",
                           "1e3",          "-2.5e3",
                           "1e-3",         "1.",
                           "+7",           "-0",
                           "1 000",        "0x10",
                           "12abc",        "1.5e",
                           "0FFH",         "+0FH",
                           "1_000",
                           "\u0661\u0662", // Arabic-Indic digits
                           " 42 ",         "99999999999999999999",
                           "1e300"};
    const TZkDataType types[] = {dtWord, dtInteger, dtReal, dtLongInt};
    for (const char* text : texts) {
        const QString literal = QString::fromUtf8(text);
        for (TZkDataType type : types) {
            std::array<std::uint8_t, 4> words{};
            int count = 0;
            // For every text and type, conversion must succeed exactly when the literal check
            // accepts.
            EXPECT_EQ(ZkConstToWords(literal, type, words, false, count), ZkCheckLiteral(literal, type, false))
                << text << " type " << int(type);
        }
    }
    // Group separators are never part of a number, in any locale.
    EXPECT_FALSE(ZkCheckLiteral("1,000", dtWord, false));
    EXPECT_FALSE(ZkCheckLiteral("1,000,000", dtLongInt, false));
    EXPECT_FALSE(ZkCheckLiteral("1.000,5", dtReal, false));
    // A fraction of an integer type converts to its integer part.
    std::array<std::uint8_t, 4> words{};
    int count = 0;
    // 1.5 converted to a Word keeps only its integer part, 1.
    ASSERT_TRUE(ZkConstToWords("1.5", dtWord, words, false, count));
    EXPECT_EQ(words[0], 1);
    ASSERT_TRUE(ZkConstToWords("1e3", dtInteger, words, false, count));
    // 1e3 converted to an Integer gives 1000, read from the first two bytes with the low byte
    // first.
    EXPECT_EQ(words[0] | words[1] << 8, 1000);
}

TEST(ConstToWords, CopiesAtMost129Bytes) {
    std::vector<std::uint8_t> big(200, 0xEE);
    int count = 0;
    // Byte 128 is zeroed and byte 129 keeps its 0xEE, so the output is zero-filled through 129
    // bytes and no further.
    ASSERT_TRUE(ZkConstToWords("7", dtWord, big, false, count));
    EXPECT_EQ(big[0], 7);
    EXPECT_EQ(big[128], 0);
    EXPECT_EQ(big[129], 0xEE);
    std::array<std::uint8_t, 1> tiny{0xEE};
    // A one-byte buffer takes only the low byte of 0102H, which is 0x02. The conversion still
    // succeeds.
    ASSERT_TRUE(ZkConstToWords("0102H", dtWord, tiny, false, count));
    EXPECT_EQ(tiny[0], 0x02);
}

TEST(DataTypes, WordLengths) {
    EXPECT_EQ(GetZlkWordLenForKind(dtWord), 1);
    EXPECT_EQ(GetZlkWordLenForKind(dtInteger), 1);
    EXPECT_EQ(GetZlkWordLenForKind(dtReal), 2);
    EXPECT_EQ(GetZlkWordLenForKind(dtLongInt), 2);
    try {
        // Byte has no word length, so the call must throw EZkError with the internal-error text
        // below.
        GetZlkWordLenForKind(dtByte);
        ADD_FAILURE() << "no exception";
    } catch (const EZkError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro interno - Tipo não suportado (GetZlkWordLenForKind)"));
    }
}

TEST(Models, NamesAndIds) {
    EXPECT_EQ(ZkModelName(mdl200, false), QStringLiteral("Zlk Série 200"));
    // With its second argument true the name shrinks to the bare number. An unknown model 7 gets a
    // warning prefix in both forms.
    EXPECT_EQ(ZkModelName(mdl300, true), "300");
    EXPECT_EQ(ZkModelName(7, false), "(DEVICE INCORRETO!):7");
    EXPECT_EQ(ZkModelName(7, true), "(!):7");
    EXPECT_EQ(ZkModelFromId(200), mdl200);
    EXPECT_EQ(ZkModelFromId(201), mdl201);
    // Id 202 maps to mdl300, and an unknown id such as 203 gives 0xFFFF.
    EXPECT_EQ(ZkModelFromId(202), mdl300);
    EXPECT_EQ(ZkModelFromId(203), 0xFFFF);
}

TEST(NaturalCompare, Order) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    // Runs of digits compare by value, so A2 comes before A10, and letters compare without regard
    // to case. When two numbers are equal, the run with leading zeros sorts after the shorter one
    // (a1 before a01, IN007 after IN7). nullptr sorts before any string. A thirty-digit run still
    // compares as 1 against 2.
    const std::vector<Case> cases = {
        {"A2", "A10", -1},
        {"a1", "a01", -1},
        {"abc", "ABC", 0},
        {"A10", "A2", 1},
        {"x", "xy", -1},
        {"", "", 0},
        {"1", "A", -1},
        {"IN007", "IN7", 1},
        {"P3B", "P3A", 1},
        {nullptr, nullptr, 0},
        {nullptr, "a", -1},
        {"a", nullptr, 1},
        {"A00000000000000000000000000001", "A2", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaturalCompare(c.a, c.b), c.result) << (c.a ? c.a : "nil") << " vs " << (c.b ? c.b : "nil");
}

} // namespace
