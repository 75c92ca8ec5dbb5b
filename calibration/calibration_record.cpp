/*
 * Builds and checks the calibration data of the 200 and 201 models: a fixed table of grid cells
 * maps each phase, item and point to a record word, and the values measured in those cells are
 * turned into record words. CalibGenerate fills the record from the cells and then runs
 * CalibOutsideLimits on it. CalibFileText writes the record and the readings as a .cal text.
 * CalibParseFileName and CalibParseFileText read such a file back into a fresh record and cell
 * table. The phase helpers (first cell, cell count, validity) are shared by all of these, so the
 * layout and the limits have to change together.
 */
#include "calibration/calibration_record.h"

#include "model/base/data_types.h"
#include "model/base/rounding.h"
#include "model/base/text_codec.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// Each input phase has one cell per input, and each output phase has two points for each of its 6
// outputs.
constexpr int kInputCells = 8;
constexpr int kOutputCells = 12;

bool IsInputPhase(int phase) { return phase >= 0 && phase <= 5; }

// Low 16 bits of a rounded result; nothing when the result is not a finite number.
std::optional<std::uint16_t> Low16(double value) {
    // The 9e15 bound keeps the double-to-integer conversion in range. Negative results wrap to
    // two's complement, so -5 gives 0xFFFB.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return std::nullopt;
    return std::uint16_t(std::uint64_t(RoundHalfEven(value)) & 0xFFFF);
}

// A '#' followed by 75 dashes, which separates the sections of the .cal file.
QString DashLine() { return QStringLiteral("#") + QString(75, QLatin1Char('-')); }

QString Hex(unsigned value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

} // namespace

TCalibCells CalibCellLayout() {
    TCalibCells cells;
    int index = 0;
    // Cells 0..47 are the input phases in order. Phases 0 and 3 share word numbers 1..8, and so on
    // by phase modulo 3; for example, phase 4 item 2 gets (1*8)+2+1 = 11. In phases 3..5 that
    // number is used as an offset byte number, not as a word.
    for (int phase = 0; phase <= 5; ++phase) {
        for (int item = 0; item < kInputCells; ++item, ++index) {
            TCalibCell& c = cells[std::size_t(index)];
            c.Phase = phase;
            c.Item = item;
            c.DefaultText = QStringLiteral("-");
            c.Element = item;
            c.WordNumber = (phase % 3) * 8 + item + 1;
        }
    }
    // Cells 48..71 hold each output as a pair of cells, point 0 followed by point 1. In phase 6,
    // output 2 maps to words 39 and 45; in phase 7 it maps to words 27 and 33.
    for (int phase = 6; phase <= 7; ++phase) {
        const int gainBase = phase == 6 ? 37 : 25;
        for (int item = 0; item < 6; ++item) {
            for (int point = 0; point < 2; ++point, ++index) {
                TCalibCell& c = cells[std::size_t(index)];
                c.Phase = phase;
                c.Item = item;
                c.Point = point;
                c.DefaultText = phase == 6 ? (point == 0 ? QStringLiteral("10.") : QStringLiteral("-0.0"))
                                           : (point == 0 ? QStringLiteral("20.") : QStringLiteral("4."));
                c.WordNumber = gainBase + item + (point == 0 ? 0 : 6);
            }
        }
    }
    TCalibCell& t = cells[kCalibTemperatureCell];
    t.Phase = kCalibTemperaturePhase;
    t.WordNumber = 61;
    return cells;
}

int CalibFirstCell(int phase) {
    if (phase == kCalibTemperaturePhase) return kCalibTemperatureCell;
    if (IsInputPhase(phase)) return phase * kInputCells;
    if (phase == 6 || phase == 7) return 48 + (phase - 6) * kOutputCells;
    return -1;
}

int CalibPhaseCellCount(int phase) {
    if (phase == kCalibTemperaturePhase) return 1;
    if (IsInputPhase(phase)) return kInputCells;
    if (phase == 6 || phase == 7) return kOutputCells;
    return 0;
}

// The bounds are inclusive. Any phase outside 0..7 and the temperature phase is csInvalid.
int CalibValidity(int phase, int point, double value) {
    auto within = [value](double lo, double hi) { return value >= lo && value <= hi ? csValid : csInvalid; };
    switch (phase) {
    case 0:
    case 1:
    case 2: return within(3800, 4090);
    case 3:
    case 4:
    case 5: return within(0, 20);
    case 6: return point == 0 ? within(10, 10.999) : within(-0.1001, 0);
    case 7: return point == 0 ? within(20, 21.9999) : within(4, 4.999);
    case kCalibTemperaturePhase: return within(2457, 2949);
    default: return csInvalid;
    }
}

void CalibSetValue(TCalibCell& cell, double value) {
    cell.Value = value;
    cell.State = CalibValidity(cell.Phase, cell.Point, value);
}

bool CalibIsOutputPhase(int phase) { return phase == 6 || phase == 7; }

QString CalibCellText(const TCalibCell& cell) {
    // Outputs show three decimals and inputs show none, so an input of 4000.4 shows as "4000".
    return CalibIsOutputPhase(cell.Phase) ? QString::asprintf("%2.3f", cell.Value) : QString::asprintf("%0.0f", cell.Value);
}

// Keeps only digits and '-', and turns ',', '.' and ';' into '.'. For example, "1,5 V" becomes
// "1.5". A text such as "1.2.3" fails to convert and gives nothing.
std::optional<double> CalibParseTyped(const QString& text) {
    QString kept;
    for (const QChar c : text.trimmed()) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char(';'))
            kept += QLatin1Char('.');
        else if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            kept += c;
    }
    bool ok = false;
    const double v = kept.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString CalibPhaseName(int phase) {
    switch (phase) {
    case 0: return QStringLiteral("Entradas - 2,5 V");
    case 1: return QStringLiteral("Entradas - 10 V");
    case 2: return QStringLiteral("Entradas - 0 a 20 mA");
    case 3: return QStringLiteral("Entradas - Offset Zero para 2,5 V");
    case 4: return QStringLiteral("Entradas - Offset Zero para 10 V");
    case 5: return QStringLiteral("Entradas - Offset Zero para 20 mA");
    case 6: return QStringLiteral("Saídas - 0 a 10 V");
    case 7: return QStringLiteral("Saídas - 4 a 20 mA");
    default: return QStringLiteral("FASE DESCONHECIDA!");
    }
}

// ---- record ----

std::uint8_t TCalibRecord::OffsetByte(int number) const {
    // Number 1 is byte 96, the low byte of word 48, and number 2 is its high byte. Number 24 is
    // byte 119, the high byte of word 59. at() throws when the word index is out of range.
    const int byte = 95 + number; // record byte of offset byte 1 is 96
    const std::uint16_t w = Words.at(std::size_t(byte / 2));
    return std::uint8_t(byte % 2 ? w >> 8 : w & 0xFF);
}

void TCalibRecord::SetOffsetByte(int number, std::uint8_t value) {
    const int byte = 95 + number;
    std::uint16_t& w = Words.at(std::size_t(byte / 2));
    w = byte % 2 ? std::uint16_t((w & 0x00FF) | (value << 8)) : std::uint16_t((w & 0xFF00) | value);
}

void TCalibRecord::SetSerial(std::uint32_t serial) {
    // The low half goes in word 62 and the high half in word 63.
    Word(62) = std::uint16_t(serial & 0xFFFF);
    Word(63) = std::uint16_t(serial >> 16);
}

void TCalibRecord::Clear() {
    Words.fill(0);
    // Every word becomes 0 except the output gain words 25..30 and 37..42, which become 0xFFFF.
    for (int i = 0; i < 6; ++i) {
        Word(25 + i) = 0xFFFF;
        Word(37 + i) = 0xFFFF;
    }
}

TCalibGeneration CalibGenerate(const TCalibCells& cells, int model, TCalibRecord& record) {
    TCalibGeneration result;
    // The work is done on a copy, so any early return leaves the caller's record unchanged and Ok
    // false.
    TCalibRecord out = record;
    const bool is201 = model == mdl201;
    for (int phase = 0; phase <= 2; ++phase) {
        for (int item = 0; item < kInputCells; ++item) {
            const TCalibCell& c = cells[std::size_t(CalibFirstCell(phase) + item)];
            // Only model 201 subtracts the phase 3..5 offset reading of the same input. Example: a
            // reading of 4000 with no offset gives 268369920/4000 - 65536 = 1556.48, which rounds
            // to 1556.
            const double offset = is201 ? cells[std::size_t(CalibFirstCell(phase + 3) + item)].Value : 0.0;
            const double divisor = c.Value - offset;
            if (divisor == 0) return result;
            const auto w = Low16(268369920.0 / divisor - 65536.0);
            if (!w) return result;
            out.Word(c.WordNumber) = *w;
        }
    }
    if (is201) {
        for (int phase = 3; phase <= 5; ++phase) {
            for (int item = 0; item < kInputCells; ++item) {
                const TCalibCell& c = cells[std::size_t(CalibFirstCell(phase) + item)];
                if (!std::isfinite(c.Value)) return result;
                // An offset must round to a value in 0..255 to fit its byte.
                const std::int64_t b = RoundHalfEven(c.Value);
                if (b < 0 || b > 255) return result;
                out.SetOffsetByte(c.WordNumber, std::uint8_t(b));
            }
        }
    }
    for (int phase = 6; phase <= 7; ++phase) {
        const bool volts = phase == 6;
        for (int item = 0; item < 6; ++item) {
            const int first = CalibFirstCell(phase) + 2 * item;
            const double hi = cells[std::size_t(first)].Value;
            const double lo = cells[std::size_t(first + 1)].Value;
            const double span = hi - lo;
            if (span == 0) return result;
            // Example for phase 6: with hi 10.5 and lo -0.05, span is 10.55 and the gain is
            // 655360/10.55 = 62119.4, so 62119. The offset is 4096*0.05/10.55 = 19.4, so 19.
            const auto gain = Low16((volts ? 655360.0 : 1048576.0) / span);
            if (!gain) return result;
            out.Word(cells[std::size_t(first)].WordNumber) = *gain;
            // When the gain's low 16 bits are 0, the offset word is not written and keeps its
            // previous value.
            if (*gain != 0) {
                const auto offset = Low16(volts ? -4096.0 * lo / span : 819.0 - 3276.0 * lo / span);
                if (!offset) return result;
                out.Word(cells[std::size_t(first + 1)].WordNumber) = *offset;
            }
        }
    }
    record = out;
    result.Ok = true;
    // The limits are checked only once the whole record has been built.
    result.OutsideLimits = CalibOutsideLimits(record, model, &result.TemperatureOutside);
    return result;
}

bool CalibOutsideLimits(const TCalibRecord& record, int model, bool* temperatureOutside) {
    const std::uint16_t t = record.Temperature();
    // temperatureOutside is set before any other check, so it is valid even when the function
    // returns early.
    const bool tempOut = t < 2457 || t > 2949;
    if (temperatureOutside) *temperatureOutside = tempOut;
    for (int n = 1; n <= 24; ++n)
        if (record.Word(n) < 79 || record.Word(n) > 5088) return true;
    for (int i = 0; i < 6; ++i) {
        if (record.Word(25 + i) < 63014 || record.Word(25 + i) > 65471) return true;
        // Offset words are read as signed 16-bit values, so 0xFFB0 counts as -80.
        const auto o = std::int16_t(record.Word(31 + i));
        if (o < -82 || o > 82) return true;
    }
    for (int i = 0; i < 6; ++i) {
        if (record.Word(37 + i) < 61680 || record.Word(37 + i) > 65455) return true;
        const auto o = std::int16_t(record.Word(43 + i));
        if (o < -204 || o > 204) return true;
    }
    if (model == mdl201)
        for (int n = 1; n <= 24; ++n)
            if (record.OffsetByte(n) > 20) return true;
    // Once every word check has passed, the result rests on the temperature alone.
    return tempOut;
}

// ---- the .cal file ----

QString CalibFileCode(int model) { return model == mdl200 ? QStringLiteral("D2") : QStringLiteral("D3"); }

QString CalibFileName(std::uint32_t serial, int model) {
    // The serial appears twice, the second time zero-padded to five digits. For example, serial
    // 123 on model 200 gives "123_D200123_cal.cal".
    return QString::asprintf("%u_%s%5.5u_cal.cal", unsigned(serial), qPrintable(CalibFileCode(model)), unsigned(serial));
}

QByteArray CalibFileText(const TCalibFileHeader& header, int model, const TCalibRecord& record, const TCalibCells& cells) {
    // An empty DecimalPoint falls back to the system locale's point, which replaces '.' in every
    // reading.
    const QString point = header.DecimalPoint.isEmpty() ? QLocale::system().decimalPoint() : header.DecimalPoint;
    QStringList lines;
    lines << DashLine() << QStringLiteral("# Quorin") << QStringLiteral("# Arquivo de calibração")
          << QStringLiteral("# Dispositivo: ") + ZkModelName(TZkModel(model), false)
          << QStringLiteral("# Número de Série: ") + header.SerialText
          << QStringLiteral("# Senha secundária: ") + header.Password
          << QStringLiteral("# Nome original do arquivo de calibração: ") + header.FileName
          << QStringLiteral("# Data de geração do arquivo: ") + header.Now.toString(QStringLiteral("dd/MM/yyyy - hh:mm"))
          << DashLine();
    for (int n = 1; n <= 48; ++n) lines << Hex(record.Word(n), 4);
    if (model == mdl201)
        for (int n = 1; n <= 24; ++n) lines << Hex(record.OffsetByte(n), 2);
    lines << QStringLiteral("T ") + Hex(record.Temperature(), 4);
    lines << DashLine() << QStringLiteral("# Valores lidos/editados durante calibração");
    // Model 200 leaves out the offset phases 3..5, matching the record values that precede these
    // lines.
    const QList<int> phases = model == mdl201 ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 9} : QList<int>{0, 1, 2, 6, 7, 9};
    for (const int phase : phases) {
        const int first = CalibFirstCell(phase);
        const int count = CalibPhaseCellCount(phase);
        bool any = false;
        for (int i = 0; i < count; ++i) any = any || cells[std::size_t(first + i)].State != csNotMeasured;
        // A phase with no measured cell writes no line. Inside a written line, an unmeasured cell
        // is an empty field, so the fields keep their positions.
        if (!any) continue;
        QStringList fields;
        for (int i = 0; i < count; ++i) {
            const TCalibCell& c = cells[std::size_t(first + i)];
            fields << (c.State == csNotMeasured ? QString()
                                                : QString::asprintf("%6.3f", c.Value).replace(QLatin1Char('.'), point));
        }
        // The phase number is always two digits, for example "Fase: 06 : ".
        lines << QStringLiteral("Fase: ") + QString::asprintf("%2.2d", phase) + QStringLiteral(" : ") +
                     fields.join(QStringLiteral("; "));
    }
    lines << QStringLiteral("#") << DashLine();
    // Lines end in CRLF, including the last one, before ToAnsi converts the text.
    return ToAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool CalibParseFileName(const QString& fileName, int& model, std::uint32_t& serial) {
    // Only the start of the name is matched: one to five digits, "_D", then 2 or 3. "0_D2" is
    // refused because the serial must be at least 1.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,5})_D([23])"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch()) return false;
    const unsigned n = m.captured(1).toUInt();
    if (n < 1 || n > 99999) return false;
    serial = n;
    // "D2" gives model 200 and "D3" gives model 201.
    model = m.captured(2) == QLatin1String("2") ? mdl200 : mdl201;
    return true;
}

bool CalibParseFileText(const QByteArray& text, int model, TCalibFileContents& out, int& errorLine) {
    TCalibFileContents result;
    result.Model = model;
    // The serial is not read from the text, so the caller sets out.Serial beforehand.
    result.Serial = out.Serial;
    result.Record.Clear();
    // Splitting on '\n' alone is enough because trimmed() later removes the '\r' of CRLF lines.
    QStringList lines = FromAnsi(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the last line's end
    const int valueCount = model == mdl201 ? 72 : 48;
    int values = 0;
    int line = 0;
    auto isData = [](const QString& s) { return !s.isEmpty() && !s.startsWith(QLatin1Char('#')); };
    // The hexadecimal values.
    while (values < valueCount) {
        if (line >= lines.size()) {
            // errorLine is a count of lines starting at 1; when the file runs out of lines, it is
            // the number of lines read.
            errorLine = line;
            return false;
        }
        const QString s = lines[line++].trimmed();
        if (!isData(s)) continue;
        bool ok = false;
        const unsigned v = s.toUInt(&ok, 16);
        // The first 48 values are words and may go up to 0xFFFF. The 24 extra values of model 201
        // are offset bytes and must be at most 0xFF.
        const unsigned maximum = values < 48 ? 0xFFFF : 0xFF;
        if (!ok || v > maximum) {
            errorLine = line;
            return false;
        }
        if (values < 48)
            result.Record.Word(values + 1) = std::uint16_t(v);
        else
            result.Record.SetOffsetByte(values - 47, std::uint8_t(v));
        ++values;
    }
    // The temperature word on the next data line.
    while (line < lines.size() && !isData(lines[line].trimmed())) ++line;
    // The temperature line is optional. Its value starts after "T ", so mid(2) drops that prefix.
    if (line < lines.size() && lines[line].trimmed().startsWith(QLatin1Char('T'))) {
        bool ok = false;
        const unsigned v = lines[line].trimmed().mid(2).trimmed().toUInt(&ok, 16);
        ++line;
        if (!ok || v > 0xFFFF) {
            errorLine = line;
            return false;
        }
        result.Record.SetTemperature(std::uint16_t(v));
    }
    // The readings of each phase.
    for (; line < lines.size(); ++line) {
        const QString s = lines[line].trimmed().toUpper();
        // Lines are uppercased, so "Fase:" matches. The phase digits are at positions 6..7 and the
        // fields start at 11, matching "FASE: 06 : ".
        if (!isData(s) || s.size() < 10 || !s.startsWith(QLatin1String("FASE:"))) continue;
        bool ok = false;
        const int phase = s.mid(6, 2).trimmed().toInt(&ok);
        const int count = ok ? CalibPhaseCellCount(phase) : 0;
        if (count == 0) {
            errorLine = line + 1;
            return false;
        }
        const QStringList fields = s.mid(11).split(QLatin1Char(';'));
        const int first = CalibFirstCell(phase);
        // Fields beyond the phase's cell count are ignored. Cells with no field keep their default
        // state.
        for (int i = 0; i < fields.size() && i < count; ++i) {
            const QString field = fields[i].trimmed();
            if (field.isEmpty()) continue; // a cell not measured
            bool number = false;
            const double v = QString(field).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
            if (!number || !std::isfinite(v)) {
                errorLine = line + 1;
                return false;
            }
            CalibSetValue(result.Cells[std::size_t(first + i)], v);
        }
        result.HadPhaseValues = true;
    }
    // out is written only on success. A failure leaves out untouched and sets errorLine.
    out = result;
    return true;
}
