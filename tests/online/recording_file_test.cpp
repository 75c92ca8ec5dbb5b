/*
 * Tests the monitor's variable recording text. Lines are written as ';'-separated cells with
 * quoting, and a replayed column's type is detected from its first line. Later cells are parsed by
 * that column's type, which may widen from LongInt to Real. The chart scale is checked for its
 * grid lines, spacing, labels and pixel points. Number text is also checked under a comma-decimal
 * locale, so formatting and parsing stay on '.'.
 */
#include "online/recording_file.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(MonVarRecording, LinesAreDelimitedText) {
    TCplVarValue word;
    word.DataType = dtWord;
    word.Word = 5;
    TCplVarValue real;
    real.DataType = dtReal;
    real.Real = 1.5;
    TCplVarValue time;
    time.DataType = dtTime;
    time.Real = MonVarDateTimeValue(QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7)));
    // The time cell shows only hours, minutes and seconds, so the date part of the value is
    // dropped.
    EXPECT_EQ(MonVarRecordLine({CplVarEditText(word), CplVarEditText(real), CplVarEditText(time)}),
              QStringLiteral("5;1.5;14:03:07"));
    // A cell is quoted when it holds a space, ';', '"' or a tab, with each '"' doubled. An empty
    // cell stays empty between two ';', and "--/--/--" passes bare.
    EXPECT_EQ(MonVarRecordLine({QStringLiteral("a b"), QStringLiteral("x;y"), QStringLiteral("diz \"oi\""),
                                QStringLiteral("tab\there"), QString(), QStringLiteral("--/--/--")}),
              QStringLiteral("\"a b\";\"x;y\";\"diz \"\"oi\"\"\";\"tab\there\";;--/--/--"));
    // The process locale never reaches the numbers.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied into a string because setlocale may overwrite the returned text on a
    // later call; the original is restored at the end.
    const std::string keep = saved ? saved : "C";
    // pt_BR writes decimals with a comma, so -2.25 staying "-2.25" in both directions shows the
    // conversion ignores LC_NUMERIC.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"), nullptr) << "the pt_BR locale is needed";
    real.Real = -2.25;
    EXPECT_EQ(CplVarEditText(real), QStringLiteral("-2.25"));
    EXPECT_EQ(MonVarParseReal(QStringLiteral("-2.25")), -2.25);
    std::setlocale(LC_NUMERIC, keep.c_str());
}

TEST(MonVarReplay, ColumnTypesFromTheFirstLine) {
    const struct {
        const char* cell;
        TZkDataType type;
    } cases[] = {
        {"5", dtLongInt},
        {"-32768", dtLongInt},
        {"+12", dtLongInt},
        {"$FF", dtLongInt},
        {"$ffffffff", dtLongInt},
        {"1.5", dtReal},
        {"2147483648", dtReal},
        {"1.5E10", dtReal},
        {"1.5e+10", dtReal},
        {"2E-6", dtReal},
        {"-0.00001", dtReal},
        // A time is a time, not a date with other separators.
        {"14:03:07", dtTime},
        {"01:02:03", dtTime},
        {"12:30:15", dtTime},
        {"01/02/45", dtTime}, // year beyond 30: no date; the time rule does not look at separators
        {"01/02/03", dtDate},
        {"29/02/24", dtDate},
        {"31/12/30", dtDate},
        {"30/02/24", dtUndefined}, // not a real date, and 30 hours is no time
        {"29/02/23", dtUndefined},
        {"--/--/--", dtUndefined},
        {"24:00:00", dtUndefined},
        {"1:02:03", dtUndefined},
        {"$", dtUndefined},
        {"$123456789", dtUndefined},
        {"abc", dtUndefined},
        {"1,5", dtUndefined},
        {"", dtUndefined},
        {"\"5\"", dtUndefined},
        {"inf", dtUndefined},
        {"1e", dtUndefined},
        {"1e400", dtUndefined},
    };
    // The cases show the rules. '$' takes one to eight hex digits, and a whole number past
    // 2147483647 counts as Real. 1e400 overflows and is rejected. A time needs two digits per
    // field and hours below 24. A date must be a real day: 29/02/24 passes but 29/02/23 does not.
    for (const auto& c : cases) EXPECT_EQ(MonVarCellType(QString::fromLatin1(c.cell)), c.type) << c.cell;
    // Eight hex digits wrap to 32 bits, so $FFFFFFFF reads as -1.
    EXPECT_EQ(MonVarParseWhole(QStringLiteral("$FFFFFFFF")), -1);
    // The day comes first: 01/02/03 is 1 February 2003 at midnight.
    EXPECT_DOUBLE_EQ(*MonVarParseDate(QStringLiteral("01/02/03")),
                     MonVarDateTimeValue(QDateTime(QDate(2003, 2, 1), QTime(0, 0))));
    // A time is a fraction of a day: 14:03:07 is 50587 seconds, and 50587 / 86400 is about 0.5855.
    EXPECT_DOUBLE_EQ(*MonVarParseTime(QStringLiteral("14:03:07")), (14 * 3600 + 3 * 60 + 7) / 86400.0);
}

TEST(MonVarReplay, CellsParsedByTheirColumnsType) {
    const struct {
        TZkDataType type;
        const char* cell;
        TMonVarCell result;
        TZkDataType typeAfter;
        double value;
    } cases[] = {
        {dtLongInt, "-7", TMonVarCell::Value, dtLongInt, -7},
        {dtLongInt, "$10", TMonVarCell::Value, dtLongInt, 16},
        // A Real column whose first sample was whole ("2") keeps its later fractions.
        {dtLongInt, "2.5", TMonVarCell::Value, dtReal, 2.5},
        {dtLongInt, "14:03:07", TMonVarCell::Failed, dtLongInt, 0},
        {dtReal, "3", TMonVarCell::Value, dtReal, 3},
        {dtReal, "1.5e+10", TMonVarCell::Value, dtReal, 1.5e10},
        {dtReal, "1.5E10", TMonVarCell::Value, dtReal, 1.5e10},
        {dtReal, "+1.25E-2", TMonVarCell::Value, dtReal, 0.0125},
        {dtReal, "-", TMonVarCell::Failed, dtReal, 0},
        {dtReal, "", TMonVarCell::Skipped, dtReal, 0},
        {dtReal, "\"1\"", TMonVarCell::Skipped, dtReal, 0},
        {dtReal, "x1", TMonVarCell::Skipped, dtReal, 0},
        {dtReal, " 1", TMonVarCell::Skipped, dtReal, 0},
        {dtInteger, "-1", TMonVarCell::Value, dtInteger, 65535},
        {dtTime, "23:59:59", TMonVarCell::Value, dtTime, 86399 / 86400.0},
        {dtTime, "1.5", TMonVarCell::Failed, dtTime, 0},
        {dtDate, "01/01/00", TMonVarCell::Value, dtDate, 36526},
        {dtUndefined, "5", TMonVarCell::Failed, dtUndefined, 0},
    };
    // Cells that cannot start a number (empty, quoted, a leading letter or space) are Skipped.
    // Numeric-looking cells that do not fit the column, like "-" or a time in a LongInt column,
    // are Failed. A fraction in a LongInt column turns it into Real.
    for (const auto& c : cases) {
        TCplVarValue v;
        v.DataType = c.type;
        EXPECT_EQ(MonVarParseCell(QString::fromLatin1(c.cell), v), c.result) << c.cell;
        EXPECT_EQ(v.DataType, c.typeAfter) << c.cell;
        if (c.result != TMonVarCell::Value) continue;
        // The value is read from the field the final type uses. An Integer column keeps 16 bits,
        // so -1 becomes 65535.
        const double got = v.DataType == dtLongInt ? v.Long : v.DataType == dtInteger ? v.Word : v.Real;
        EXPECT_DOUBLE_EQ(got, c.value) << c.cell;
    }
}

TEST(MonVarScale, LinesSpacingAndPoints) {
    // 0..4 on a 400-pixel image: whole units, labels 0..4 77 pixels apart.
    const TMonVarScale whole = TMonVarScale::Compute(0, 4, 400);
    EXPECT_EQ(whole.Height, 310);
    EXPECT_TRUE(whole.WholeUnits);
    EXPECT_EQ(whole.Lines, 4);
    EXPECT_EQ(whole.Spacing, 77);
    EXPECT_DOUBLE_EQ(whole.PixelsPerUnit, 77);
    QStringList labels;
    for (int i = 0; i <= whole.Lines; ++i) labels << whole.LabelText(i);
    EXPECT_EQ(labels, QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(whole.PointOf(0), 315);
    EXPECT_EQ(whole.PointOf(4), 7);
    EXPECT_EQ(whole.PointOf(4.1), std::nullopt); // 315.7 pixels: past H
    EXPECT_EQ(whole.PointOf(-0.1), std::nullopt);

    // 0..4095: fractional scale, a grid line every 20 pixels.
    const TMonVarScale frac = TMonVarScale::Compute(0, 4095, 400);
    EXPECT_FALSE(frac.WholeUnits);
    EXPECT_EQ(frac.Lines, 15);
    EXPECT_EQ(frac.Spacing, 20);
    EXPECT_EQ(frac.LabelText(1), QStringLiteral("264.2"));
    EXPECT_EQ(frac.PointOf(0), 315);
    EXPECT_EQ(frac.PointOf(4095), 5);
    EXPECT_EQ(frac.PointOf(5000), std::nullopt);

    // Equal limits count as a range of 1; negative axes label with one decimal.
    const TMonVarScale flat = TMonVarScale::Compute(3, 3, 400);
    EXPECT_TRUE(flat.WholeUnits);
    EXPECT_EQ(flat.Lines, 1);
    // A negative lower limit switches the labels to one decimal, so the bottom label reads
    // "-10.0".
    const TMonVarScale neg = TMonVarScale::Compute(-10, 1000, 400);
    EXPECT_EQ(neg.LabelText(0), QStringLiteral("-10.0"));
    // Thousands are grouped with '.', and numbers below 1000 get no separator.
    EXPECT_EQ(MonVarThousands(1234567), QStringLiteral("1.234.567"));
    EXPECT_EQ(MonVarThousands(999), QStringLiteral("999"));
}
