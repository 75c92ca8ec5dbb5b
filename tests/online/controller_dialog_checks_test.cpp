/*
 * Tests the checks behind the controller dialogs: parsing factors, the format chosen in the
 * presentation dialog, a new variable value turned into controller words, password rules and
 * network addresses. CplCheckPresent and CplCheckEditVar return a result with an Ok flag and a
 * message on failure, and on success the new format or the text and bytes.
 */
#include "online/controller_dialog_checks.h"

#include <gtest/gtest.h>

TEST(DialogChecks, FactorsOfTheFormatDialog) {
    // A leading "$" reads hex, so "$10" is 16; blanks around the number are trimmed and exponents
    // accepted, but a comma, a lone "$" or a non-hex digit fail.
    EXPECT_EQ(CplParseFactor("$10"), 16.0);
    EXPECT_EQ(CplParseFactor(" 2.5 "), 2.5);
    EXPECT_EQ(CplParseFactor("-1e3"), -1000.0);
    EXPECT_FALSE(CplParseFactor("2,5"));
    EXPECT_FALSE(CplParseFactor(""));
    EXPECT_FALSE(CplParseFactor("$"));
    EXPECT_FALSE(CplParseFactor("$G1"));

    const TCplVarFormat current{dfDefault, 3, 4};
    auto r = CplCheckPresent(dfFactors, "$10", "-2", current);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Format.FactorA, 16);
    EXPECT_EQ(r.Format.FactorB, -2);
    r = CplCheckPresent(dfFactors, "0", "1", current);
    EXPECT_EQ(r.Message, "O fator de multiplação (Fator A) não deve ser zero.");
    r = CplCheckPresent(dfFactors, "x", "1", current);
    EXPECT_EQ(r.Message, "Fator A inválido");
    r = CplCheckPresent(dfFactors, "1", "", current);
    EXPECT_EQ(r.Message, "Fator B inválido");
    // Field 1 marks Fator B as the field in error.
    EXPECT_EQ(r.Field, 1);
    // Other presentations keep the factors and read nothing.
    r = CplCheckPresent(dfHex, "x", "y", current);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Format.DisplayFormat, dfHex);
    EXPECT_EQ(r.Format.FactorA, 3);
}

TEST(DialogChecks, NewValueThroughFactorsAndConversion) {
    struct Case {
        const char* text;
        TZkDataType type;
        TCplVarFormat format;
        const char* converted;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // With factors the value is unscaled before encoding, e.g. (30-10)/2 = 10 goes out as 0A 00,
    // and 3/2 = 1.5 is cut to 1 for an integer type. Words go low byte first, so 300 is 2C 01 and
    // -5 is FB FF. 65536 as LongInt is 01 00 00 00, high word first. 70000 does not fit a word and
    // fails.
    const Case cases[] = {
        {"300", dtWord, {}, "300", {0x2C, 0x01}, nullptr},
        {"30", dtWord, {dfFactors, 2, 10}, "10", {0x0A, 0x00}, nullptr},
        {"7", dtWord, {dfFactors, 1, 0}, "7", {0x07, 0x00}, nullptr},
        {"-5", dtInteger, {}, "-5", {0xFB, 0xFF}, nullptr},
        // An integer type takes the integer part of a fraction.
        {"2.5", dtInteger, {}, "2.5", {0x02, 0x00}, nullptr},
        {"3", dtInteger, {dfFactors, 2, 0}, "1.5", {0x01, 0x00}, nullptr},
        // A Byte passes the literal check but has no controller word length.
        {"5", dtByte, {}, "", {}, "Este valor não pode ser traduzido para transmissão ao Zlk"},
        {"1,5", dtWord, {}, "", {}, "O valor digitado não pode ser interpretado corretamente para esse tipo de variável"},
        {"70000", dtWord, {}, "", {}, nullptr},
        {"abc", dtWord, {dfFactors, 2, 1}, "", {}, "Valor em formato incorreto para interpretação para uso com fator."},
        {"65536", dtLongInt, {}, "65536", {0x01, 0x00, 0x00, 0x00}, nullptr},
    };
    for (const Case& c : cases) {
        const TCplEditVarResult r = CplCheckEditVar(QString::fromUtf8(c.text), c.type, c.format);
        if (c.bytes.empty()) {
            EXPECT_FALSE(r.Ok) << c.text;
            if (c.message) {
                EXPECT_EQ(r.Message, QString::fromUtf8(c.message)) << c.text;
            }
            continue;
        }
        ASSERT_TRUE(r.Ok) << c.text << " " << r.Message.toStdString();
        EXPECT_EQ(r.Text, c.converted);
        ASSERT_EQ(r.WordCount * 2, int(c.bytes.size())) << c.text;
        // Only the first 2 * WordCount bytes of the buffer are compared.
        EXPECT_EQ(std::vector<std::uint8_t>(r.Bytes.begin(), r.Bytes.begin() + 2 * r.WordCount), c.bytes) << c.text;
    }
    EXPECT_EQ(CplFactorFormula({dfFactors, 1, 0}), "= Valor");
    EXPECT_EQ(CplFactorFormula({dfFactors, 2, 10}), "= Valor * 2 + 10");
    EXPECT_EQ(CplFactorFormula({dfFactors, 0.5, -1}), "= Valor * 0.5 + -1");
    // The text is the shortest decimal that reads back as the same double.
    EXPECT_EQ(CplShortestDecimal(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(CplShortestDecimal(1e21), "1e+21");
}

TEST(DialogChecks, PasswordAndNetworkAddress) {
    // A password needs seven ASCII characters from 33 to 127; blanks alone give the default, and a
    // space or an accented letter is refused.
    EXPECT_TRUE(CplCheckPassword("Abc!123", "DEFAULT").Ok);
    EXPECT_EQ(CplCheckPassword("  ", "DEFAULT").Password, "DEFAULT");
    EXPECT_EQ(CplCheckPassword("Abc 123", "D").Message, "Para compor a senha use apenas caracteres ASCII entre 33 e 127.");
    EXPECT_EQ(CplCheckPassword("Abc12", "D").Message,
              "A senha de programação deve conter sete caracteres (não use espaços)");
    EXPECT_EQ(CplCheckPassword(QString::fromUtf8("Abc123é"), "D").Message,
              "Para compor a senha use apenas caracteres ASCII entre 33 e 127.");

    // Addresses are whole numbers 0 to 65535; a sign, a letter or empty text fail.
    EXPECT_EQ(CplParseNetAddress("0"), 0);
    EXPECT_EQ(CplParseNetAddress("65535"), 65535);
    EXPECT_FALSE(CplParseNetAddress("65536"));
    EXPECT_FALSE(CplParseNetAddress("-1"));
    EXPECT_FALSE(CplParseNetAddress("1a"));
    EXPECT_FALSE(CplParseNetAddress(""));
}
