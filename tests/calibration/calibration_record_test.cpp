/*
 * Tests for the calibration cell layout and its validity limits, parsing of typed values and shown
 * text, the 64-word record and its offset-byte packing, generation of record words from cell
 * readings, and the .cal file name, writer and reader. GoodCells and Cleared build one good
 * calibration that each case changes in a single cell, so a result can be pinned to that cell. The
 * file tests write with CalibFileText and read back with CalibParseFileText, comparing against a
 * fixed golden text and checking that the round trip is lossless in either decimal separator.
 */
#include "calibration/calibration_record.h"
#include "model/base/data_types.h"

#include <gtest/gtest.h>

namespace {

// Cells of a good calibration: every input 4000 (offsets 5), outputs 10.5/-0.05 and 20.5/4.1,
// temperature 2700.
TCalibCells GoodCells(int model) {
    // Cells 0-23 are the input readings of phases 0-2, eight per phase; 24-47 are offset bytes;
    // 48-59 and 60-71 are the upper/lower pairs of the two output ranges.
    TCalibCells cells = CalibCellLayout();
    for (int i = 0; i < 24; ++i) CalibSetValue(cells[std::size_t(i)], 4000);
    // The 200 keeps its offset cells 24-47 as laid out (not measured); its file has no phase 3-5
    // lines and the tests skip those cells for it.
    if (model == mdl201)
        for (int i = 24; i < 48; ++i) CalibSetValue(cells[std::size_t(i)], 5);
    // Each of the six outputs gets an upper and a lower point in both ranges: item 2 fills cells
    // 52/53 and 64/65.
    for (int item = 0; item < 6; ++item) {
        CalibSetValue(cells[std::size_t(48 + 2 * item)], 10.5);
        CalibSetValue(cells[std::size_t(49 + 2 * item)], -0.05);
        CalibSetValue(cells[std::size_t(60 + 2 * item)], 20.5);
        CalibSetValue(cells[std::size_t(61 + 2 * item)], 4.1);
    }
    CalibSetValue(cells[kCalibTemperatureCell], 2700);
    return cells;
}

// Clear sets the gain words to 0xFFFF and the rest to 0; the temperature 2700 matches the one
// GoodCells puts in the temperature cell.
TCalibRecord Cleared() {
    TCalibRecord r;
    r.Clear();
    r.SetTemperature(2700);
    return r;
}

} // namespace

TEST(CalibCells, LayoutAndValidity) {
    const TCalibCells cells = CalibCellLayout();
    // List order and the word each cell feeds.
    EXPECT_EQ(cells[0].WordNumber, 1);
    EXPECT_EQ(cells[23].WordNumber, 24);
    // Cells 24-47 belong to phases 3 to 5.
    EXPECT_EQ(cells[24].Phase, 3);
    EXPECT_EQ(cells[47].WordNumber, 24); // offset byte 24
    // With 48 feeding word 37 and 49 feeding word 43, the 0-10 V gain of output k is word 36+k and
    // its offset word 42+k; the 4-20 mA pairs feed words 25-30 and 31-36, so cell 71 ends at word
    // 36.
    EXPECT_EQ(cells[48].WordNumber, 37); // output 1, 0-10 V, upper: gain
    EXPECT_EQ(cells[49].WordNumber, 43); // lower: offset
    EXPECT_EQ(cells[71].WordNumber, 36);
    EXPECT_EQ(cells[49].DefaultText, QStringLiteral("-0.0"));
    EXPECT_EQ(cells[7].Element, 7);
    // Output cells carry Element -1, while input cells carry their input index.
    EXPECT_EQ(cells[50].Element, -1);
    EXPECT_EQ(cells[kCalibTemperatureCell].Phase, kCalibTemperaturePhase);

    struct Case {
        int phase, point;
        double value;
        int state;
    };
    // Each pair of cases sits on either side of one limit: inputs of phases 0-2, offsets of phases
    // 3-5, the two points of phases 6 and 7, and the temperature of phase 9.
    const Case cases[] = {
        {0, 0, 3800, csValid},    {2, 0, 4090, csValid},    {1, 0, 4091, csInvalid},  {0, 0, 3799, csInvalid},
        {3, 0, 0, csValid},       {5, 0, 20, csValid},      {4, 0, 21, csInvalid},    {3, 0, -1, csInvalid},
        {6, 0, 10.999, csValid},  {6, 0, 11, csInvalid},    {6, 1, -0.1001, csValid}, {6, 1, -0.11, csInvalid},
        {6, 1, 0.001, csInvalid}, {7, 0, 21.9999, csValid}, {7, 0, 19.9, csInvalid},  {7, 1, 4, csValid},
        {7, 1, 5, csInvalid},     {9, 0, 2457, csValid},    {9, 0, 2950, csInvalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalibValidity(c.phase, c.point, c.value), c.state) << c.phase << " " << c.point << " " << c.value;
}

TEST(CalibCells, TypedOutputTextAndShownText) {
    // Comma, semicolon and dot all serve as decimal separators, and leading spaces and trailing
    // unit text are ignored; letters alone or a second separator give no value.
    EXPECT_EQ(CalibParseTyped(QStringLiteral(" 10,5 V")), 10.5);
    EXPECT_EQ(CalibParseTyped(QStringLiteral("-0;05")), -0.05);
    EXPECT_EQ(CalibParseTyped(QStringLiteral("4.25mA")), 4.25);
    EXPECT_FALSE(CalibParseTyped(QStringLiteral("abc")).has_value());
    EXPECT_FALSE(CalibParseTyped(QStringLiteral("1.2.3")).has_value());
    TCalibCells cells = CalibCellLayout();
    CalibSetValue(cells[48], 10.5);
    CalibSetValue(cells[0], 4000.4);
    // Output cells are shown with three decimals, input readings rounded to a whole number: 4000.4
    // shows as "4000".
    EXPECT_EQ(CalibCellText(cells[48]), QStringLiteral("10.500"));
    EXPECT_EQ(CalibCellText(cells[0]), QStringLiteral("4000"));
}

TEST(CalibRecord, ClearedRecordAndOffsetBytes) {
    TCalibRecord r;
    // Filling with 7 first proves that Clear overwrites every one of the 64 words.
    r.Words.fill(7);
    r.Clear();
    for (int n = 1; n <= 64; ++n) {
        // The gain words, 25-30 and 37-42, clear to 0xFFFF; every other word clears to 0.
        const bool gain = (n >= 25 && n <= 30) || (n >= 37 && n <= 42);
        EXPECT_EQ(r.Word(n), gain ? 0xFFFF : 0) << n;
    }
    // Offset byte 1 is record byte 96: the low byte of word 49.
    r.SetOffsetByte(1, 0x12);
    // Bytes pack two per word, low byte first, from word 49: bytes 1 and 2 give 0x3412 in word 49,
    // and byte 24 is the high byte of word 60, hence 0x5600.
    r.SetOffsetByte(2, 0x34);
    r.SetOffsetByte(24, 0x56);
    EXPECT_EQ(r.Word(49), 0x3412);
    EXPECT_EQ(r.Word(60), 0x5600);
    EXPECT_EQ(r.OffsetByte(24), 0x56);
    // The 32-bit serial spans two words, low half in word 62 and high half in word 63.
    r.SetSerial(0x00012345);
    EXPECT_EQ(r.Word(62), 0x2345);
    EXPECT_EQ(r.Word(63), 0x0001);
}

TEST(CalibGeneration, WordsFromReadingsAndPoints) {
    // Expected words worked out by hand (round half to even, low 16 bits).
    struct Case {
        const char* name;
        int model;
        int cell;
        double value;
        int word;
        std::uint16_t expected;
        int otherCell = -1; // a second cell changed with the first
        double otherValue = 0;
    };
    // Results keep only the low 16 bits, so a negative word is stored as its two's complement:
    // 4096 gives -16, stored as 0xFFF0, and the 0-10 V offset of 0.05 gives -20. On the 201 the
    // offset byte 5 is subtracted from the reading first, so the same 4000 gives 1640 instead of
    // 1556.
    const Case cases[] = {
        {"input 200", mdl200, 0, 4000, 1, 1556},
        {"input 201 minus its offset", mdl201, 0, 4000, 1, 1640},
        {"input at the top", mdl200, 23, 4090, 24, 80},
        {"input above 4096 goes negative", mdl200, 8, 4096, 9, 0xFFF0},
        {"0-10 V gain", mdl200, 48, 10.5, 37, 62119},
        {"0-10 V offset", mdl200, 49, -0.05, 43, 19},
        {"0-10 V negative offset", mdl200, 49, 0.05, 43, std::uint16_t(-20)},
        {"4-20 mA gain", mdl201, 60, 20.5, 25, 63938},
        {"4-20 mA offset", mdl201, 61, 4.1, 31, 0},
        {"4-20 mA negative offset", mdl201, 61, 4.5, 31, std::uint16_t(-120), 60, 20.2},
    };
    for (const Case& c : cases) {
        TCalibCells cells = GoodCells(c.model);
        CalibSetValue(cells[std::size_t(c.cell)], c.value);
        if (c.otherCell >= 0) CalibSetValue(cells[std::size_t(c.otherCell)], c.otherValue);
        TCalibRecord r = Cleared();
        // Every case must still succeed; only the checked word is compared.
        ASSERT_TRUE(CalibGenerate(cells, c.model, r).Ok) << c.name;
        EXPECT_EQ(r.Word(c.word), c.expected) << c.name;
    }
}

TEST(CalibGeneration, HalvesRoundToEven) {
    // Output 1 of 0-10 V with a span of 512: the offset is 256 x 16 x lo exactly.
    struct Case {
        double lo;
        std::uint16_t offset;
    };
    // With the upper point at 512 + lo the gain word stays 1280, and the offset lands exactly on
    // 0.5, 1.5 and 2.5; round-half-to-even gives 0, 2 and 2, where rounding halves away from zero
    // would give 1, 2 and 3.
    for (const Case c : {Case{-0.0625, 0}, Case{-0.1875, 2}, Case{-0.3125, 2}}) {
        TCalibCells cells = GoodCells(mdl200);
        CalibSetValue(cells[48], 512 + c.lo);
        CalibSetValue(cells[49], c.lo);
        TCalibRecord r = Cleared();
        ASSERT_TRUE(CalibGenerate(cells, mdl200, r).Ok);
        EXPECT_EQ(r.Word(37), 1280);
        EXPECT_EQ(r.Word(43), c.offset) << c.lo;
    }
}

TEST(CalibGeneration, FailuresLeaveTheRecordUnchanged) {
    struct Case {
        const char* name;
        int model;
        int cell;
        double value;
    };
    // Each case makes one value unusable: a zero span between two output points, a reading equal
    // to its offset, an offset byte outside 0..255, or a zero input reading.
    const Case cases[] = {
        {"equal 0-10 V points", mdl200, 49, 10.5},         {"equal 4-20 mA points", mdl201, 61, 20.5},
        {"reading equal to its offset", mdl201, 24, 4000}, {"offset byte above 255", mdl201, 30, 256},
        {"negative offset byte", mdl201, 30, -1},          {"input reading of zero", mdl200, 3, 0},
    };
    for (const Case& c : cases) {
        TCalibCells cells = GoodCells(c.model);
        CalibSetValue(cells[std::size_t(c.cell)], c.value);
        TCalibRecord r = Cleared();
        // The whole array is compared against this copy, so a partial write before the failure is
        // caught as well.
        const TCalibRecord before = r;
        EXPECT_FALSE(CalibGenerate(cells, c.model, r).Ok) << c.name;
        EXPECT_EQ(r.Words, before.Words) << c.name;
    }
}

// GoodCells alone stays inside every limit; on the 201 offset byte 1 is the 5 put in cell 24.
TEST(CalibGeneration, LimitsFlagButDoNotFail) {
    {
        TCalibRecord r = Cleared();
        const TCalibGeneration g = CalibGenerate(GoodCells(mdl201), mdl201, r);
        ASSERT_TRUE(g.Ok);
        EXPECT_FALSE(g.OutsideLimits);
        EXPECT_EQ(r.OffsetByte(1), 5);
    }
    struct Case {
        const char* name;
        int model;
        int cell;
        double value;
        bool temperature;
    };
    const Case cases[] = {
        {"input word out of range", mdl200, 0, 4095.9, false},
        {"offset byte above 20", mdl201, 24, 21, false},
        {"4-20 mA lower point too high", mdl201, 61, 4.6, false},
        {"0-10 V gain below its limit", mdl200, 48, 10.7, false},
    };
    // Out-of-limit values still generate the record (Ok), but set OutsideLimits; only the
    // temperature sets TemperatureOutside.
    for (const Case& c : cases) {
        TCalibCells cells = GoodCells(c.model);
        CalibSetValue(cells[std::size_t(c.cell)], c.value);
        TCalibRecord r = Cleared();
        const TCalibGeneration g = CalibGenerate(cells, c.model, r);
        EXPECT_TRUE(g.Ok) << c.name;
        EXPECT_TRUE(g.OutsideLimits) << c.name;
        EXPECT_FALSE(g.TemperatureOutside) << c.name;
    }
    TCalibRecord r = Cleared();
    // 2950 is the temperature that CalibCells.LayoutAndValidity marks invalid; here it flags both
    // limits.
    r.SetTemperature(2950);
    const TCalibGeneration g = CalibGenerate(GoodCells(mdl200), mdl200, r);
    EXPECT_TRUE(g.OutsideLimits);
    EXPECT_TRUE(g.TemperatureOutside);
}

namespace {

QByteArray Repeat(const char* line, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += QByteArray(line) + "\r\n";
    return out;
}

// A fixed time keeps the date line of the golden text stable; the password is given already
// masked.
TCalibFileHeader Header(const QString& serial, const QString& fileName, const QString& point) {
    TCalibFileHeader h;
    h.SerialText = serial;
    h.Password = QStringLiteral("*******");
    h.FileName = fileName;
    h.Now = QDateTime(QDate(2026, 3, 7), QTime(9, 5));
    h.DecimalPoint = point;
    return h;
}

} // namespace

TEST(CalibFile, NamesAndTheirDecomposition) {
    // The name is the serial, "_D", 3 for the 201 or 2 for the 200, the serial padded to five
    // digits, then "_cal.cal".
    EXPECT_EQ(CalibFileName(12, mdl201), QStringLiteral("12_D300012_cal.cal"));
    EXPECT_EQ(CalibFileName(99999, mdl200), QStringLiteral("99999_D299999_cal.cal"));
    struct Case {
        const char* name;
        bool ok;
        int model;
        std::uint32_t serial;
    };
    // Decomposition takes the leading serial and the model digit after "_D", so "7_D2x.cal"
    // passes; serial 0, six digits, model digit 4 and a name without the pattern are refused.
    const Case cases[] = {
        {"12_D300012_cal.cal", true, mdl201, 12}, {"7_D2x.cal", true, mdl200, 7},      {"0_D200000_cal.cal", false, 0, 0},
        {"123456_D2_cal.cal", false, 0, 0},       {"12_D400012_cal.cal", false, 0, 0}, {"calib.cal", false, 0, 0},
    };
    for (const Case& c : cases) {
        int model = 0;
        std::uint32_t serial = 0;
        EXPECT_EQ(CalibParseFileName(QString::fromLatin1(c.name), model, serial), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(model, c.model) << c.name;
            EXPECT_EQ(serial, c.serial) << c.name;
        }
    }
}

// A 200 whose first input of phase 0 was not measured, written with the "," separator.
TEST(CalibFile, GoldenText200) {
    TCalibCells cells = GoodCells(mdl200);
    TCalibRecord r = Cleared();
    ASSERT_TRUE(CalibGenerate(cells, mdl200, r).Ok);
    // Resetting cell 0 after generation leaves the record complete while the phase 0 line starts
    // with an empty field.
    cells[0] = CalibCellLayout()[0];
    // The expected words are the generated ones in hexadecimal: 0x0614 = 1556, 0xF9C2 = 63938,
    // 0xF2A7 = 62119, 0x13 = 19 and the temperature 0x0A8C = 2700, 48 words with no offset bytes
    // for the 200.
    const QByteArray dash = "#" + QByteArray(75, '-') + "\r\n";
    const QByteArray expected =
        dash + "# Quorin\r\n" + QStringLiteral("# Arquivo de calibração\r\n# Dispositivo: ").toLatin1() +
        ZkModelName(mdl200, false).toLatin1() + "\r\n" + QStringLiteral("# Número de Série: 00012\r\n").toLatin1() +
        QStringLiteral("# Senha secundária: *******\r\n").toLatin1() +
        QStringLiteral("# Nome original do arquivo de calibração: 12_D200012_cal.cal\r\n").toLatin1() +
        QStringLiteral("# Data de geração do arquivo: 07/03/2026 - 09:05\r\n").toLatin1() + dash + Repeat("0614", 24) +
        Repeat("F9C2", 6) + Repeat("0000", 6) + Repeat("F2A7", 6) + Repeat("0013", 6) + "T 0A8C\r\n" + dash +
        QStringLiteral("# Valores lidos/editados durante calibração\r\n").toLatin1() +
        "Fase: 00 : ; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000\r\n"
        "Fase: 01 : 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000\r\n"
        "Fase: 02 : 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000; 4000,000\r\n"
        "Fase: 06 : 10,500; -0,050; 10,500; -0,050; 10,500; -0,050; 10,500; -0,050; 10,500; -0,050; 10,500; -0,050\r\n"
        "Fase: 07 : 20,500;  4,100; 20,500;  4,100; 20,500;  4,100; 20,500;  4,100; 20,500;  4,100; 20,500;  4,100\r\n"
        "Fase: 09 : 2700,000\r\n#\r\n" +
        dash;
    const QByteArray text = CalibFileText(
        Header(QStringLiteral("00012"), QStringLiteral("12_D200012_cal.cal"), QStringLiteral(",")), mdl200, r, cells);
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

// What is written reads back to the same words, offsets, temperature and cells, in either
// separator: offset bytes beyond 20 and a phase whose first cells were not measured included.
TEST(CalibFile, WrittenFilesReadBackUnchanged) {
    for (const int model : {mdl200, mdl201}) {
        for (const char* point : {".", ","}) {
            TCalibCells cells = GoodCells(model);
            TCalibRecord r = Cleared();
            ASSERT_TRUE(CalibGenerate(cells, model, r).Ok);
            if (model == mdl201) {
                // Offset bytes 200 and 255 lie beyond the limit of 20 yet must read back exactly.
                r.SetOffsetByte(1, 200);
                r.SetOffsetByte(24, 255);
                CalibSetValue(cells[24], 200);
            }
            // Phase 1: inputs 1-3 and 8 not measured; phase 7 only its last point; phase 6 none.
            for (const int i : {8, 9, 10, 15}) cells[std::size_t(i)] = CalibCellLayout()[std::size_t(i)];
            // Cells 48 to 70 go back to not measured, leaving only cell 71 in phase 7.
            for (int i = 48; i < 71; ++i) cells[std::size_t(i)] = CalibCellLayout()[std::size_t(i)];
            CalibSetValue(cells[71], 4.25);
            // 3700 is below the input range, so the cell is invalid and must read back invalid,
            // not as not measured.
            CalibSetValue(cells[12], 3700); // an invalid reading stays invalid
            const QByteArray text = CalibFileText(
                Header(QStringLiteral("12"), CalibFileName(12, model), QString::fromLatin1(point)), model, r, cells);
            TCalibFileContents read;
            int errorLine = -1;
            ASSERT_TRUE(CalibParseFileText(text, model, read, errorLine)) << point << " line " << errorLine;
            EXPECT_EQ(read.Record.Words, r.Words);
            EXPECT_TRUE(read.HadPhaseValues);
            for (int i = 0; i < kCalibCellCount; ++i) {
                const bool offsetOf200 = model == mdl200 && i >= 24 && i < 48;
                if (offsetOf200) continue;
                EXPECT_EQ(read.Cells[std::size_t(i)].State, cells[std::size_t(i)].State) << model << point << " cell " << i;
                if (cells[std::size_t(i)].State != csNotMeasured) {
                    // Values are written with three decimals, so 0.0005 covers the rounding.
                    EXPECT_NEAR(read.Cells[std::size_t(i)].Value, cells[std::size_t(i)].Value, 0.0005) << i;
                }
            }
        }
    }
}

TEST(CalibFile, ReaderErrorsGiveTheLine) {
    const QByteArray head = "# comment\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray text;
        int model;
        int line;
    };
    const Case cases[] = {
        {"bad hexadecimal", head + Repeat("0614", 3) + "06G4\r\n" + Repeat("0000", 44), mdl200, 6},
        {"word above 16 bits", head + "10000\r\n" + Repeat("0000", 47), mdl200, 3},
        {"offset byte above 8 bits", head + Repeat("0000", 48) + "100\r\n" + Repeat("00", 23), mdl201, 51},
        {"too few values", head + Repeat("0000", 47), mdl200, 49},
        {"bad temperature", head + Repeat("0000", 48) + "T XYZ\r\n", mdl200, 51},
        {"unknown phase", head + Repeat("0000", 48) + "T 0A8C\r\nFase: 08 : 1,0\r\n", mdl200, 52},
        {"bad reading", head + Repeat("0000", 48) + "T 0A8C\r\nFase: 00 : 4000,0; abc\r\n", mdl200, 52},
    };
    for (const Case& c : cases) {
        TCalibFileContents out;
        int line = -1;
        EXPECT_FALSE(CalibParseFileText(c.text, c.model, out, line)) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
    }
    // Raw values only: read, without phase values.
    TCalibFileContents out;
    int line = -1;
    // 48 words and a temperature with no phase lines are enough to parse; HadPhaseValues records
    // the absence.
    ASSERT_TRUE(CalibParseFileText(head + Repeat("0614", 48) + "T 0A8C\r\n", mdl200, out, line));
    EXPECT_FALSE(out.HadPhaseValues);
    EXPECT_EQ(out.Record.Word(48), 0x0614);
    EXPECT_EQ(out.Record.Temperature(), 0x0A8C);
}
