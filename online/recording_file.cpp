/*
 * Writes and reads the semicolon-separated lines of a monitoring recording and places values on
 * the chart. Cells are quoted for writing only when they need it. Reading takes a cell as a whole
 * number (decimal or $ hexadecimal), real, date or time and fills a variable value by its type, a
 * long integer falling back to real. Dates and times are day counts from 30 December 1899, with
 * the time as a fraction of a day. TMonVarScale fits a value range to the chart's height and
 * switches to one grid line per unit when the range is small.
 */
#include "online/recording_file.h"

#include "model/base/rounding.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Day 0 of the day counts: 2000-01-01 is day 36526.
const QDate kDayZero(1899, 12, 30);

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The two-digit field at `pos`, or -1.
int Field(const QString& cell, int pos) {
    // Callers check the length first; a non-digit in either place gives -1, which every range
    // check refuses.
    if (!IsDigit(cell[pos]) || !IsDigit(cell[pos + 1])) return -1;
    return (cell[pos].unicode() - '0') * 10 + (cell[pos + 1].unicode() - '0');
}

} // namespace

QString MonVarQuoteCell(const QString& cell) {
    bool quote = false;
    for (QChar c : cell)
        if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(';')) {
            quote = true;
            break;
        }
    if (!quote) return cell;
    QString out = cell;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString MonVarRecordLine(const QStringList& cells) {
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString& c : cells) quoted << MonVarQuoteCell(c);
    return quoted.join(QLatin1Char(';'));
}

// Splits at each semicolon; quotes stay in the cells as written.
QStringList MonVarSplitLine(const QString& line) { return line.split(QLatin1Char(';')); }

double MonVarDateTimeValue(const QDateTime& when) {
    const double days = double(kDayZero.daysTo(when.date()));
    // The time adds a fraction of a day: 12:00 adds 0.5, 14:30 about 0.6042.
    return days + when.time().msecsSinceStartOfDay() / 86400000.0;
}

// Dates must use "/" between their fields: a time such as 14:03:07 is not the date 14/03/2007.
std::optional<double> MonVarParseDate(const QString& cell) {
    if (cell.size() != 8 || cell[2] != QLatin1Char('/') || cell[5] != QLatin1Char('/')) return std::nullopt;
    const int d = Field(cell, 0), m = Field(cell, 3), y = Field(cell, 6);
    // Two-digit years 00 to 30 mean 2000 to 2030: "14/03/07" is 14 March 2007, and "31/02/07"
    // fails as an invalid date.
    if (d < 1 || d > 31 || m < 1 || m > 12 || y < 0 || y > 30) return std::nullopt;
    const QDate date(2000 + y, m, d);
    if (!date.isValid()) return std::nullopt;
    return double(kDayZero.daysTo(date));
}

std::optional<double> MonVarParseTime(const QString& cell) {
    // Separators are not checked, which is why MonVarCellType tries dates first; 12:00:00 gives
    // 43200/86400 = 0.5.
    if (cell.size() != 8) return std::nullopt;
    const int h = Field(cell, 0), n = Field(cell, 3), s = Field(cell, 6);
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59) return std::nullopt;
    return (h * 3600 + n * 60 + s) / 86400.0;
}

std::optional<std::int32_t> MonVarParseWhole(const QString& cell) {
    const QByteArray b = cell.toLatin1();
    if (b.isEmpty()) return std::nullopt;
    // $ and one to eight hexadecimal digits; the 32 bits wrap into the signed range, so $FFFFFFFF
    // gives -1.
    if (b[0] == '$') {
        if (b.size() < 2 || b.size() > 9) return std::nullopt;
        std::uint32_t v = 0;
        const auto r = std::from_chars(b.constData() + 1, b.constData() + b.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != b.constData() + b.size()) return std::nullopt;
        return std::int32_t(v);
    }
    const char* p = b.constData();
    const char* end = p + b.size();
    // One leading + is dropped, since from_chars does not take it: "++1" and a lone "+" fail, "-5"
    // passes, and values outside 32 bits fail.
    if (*p == '+') ++p;
    if (p == end || *p == '+') return std::nullopt;
    std::int32_t v = 0;
    const auto r = std::from_chars(p, end, v, 10);
    if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
    return v;
}

std::optional<double> MonVarParseReal(const QString& cell) {
    const QByteArray b = cell.toLatin1();
    const char* p = b.constData();
    const char* end = p + b.size();
    // A + is dropped as for whole numbers, but "+-" is refused.
    if (p != end && *p == '+') {
        ++p;
        if (p != end && *p == '-') return std::nullopt;
    }
    // Only sign, digits, one point and an exponent: no "inf", "nan" or hexadecimal forms.
    const char* q = p;
    if (q != end && *q == '-') ++q;
    bool digits = false;
    while (q != end && *q >= '0' && *q <= '9') ++q, digits = true;
    if (q != end && *q == '.') {
        ++q;
        while (q != end && *q >= '0' && *q <= '9') ++q, digits = true;
    }
    // At least one digit on either side of the point: "1." and ".5" pass, "." fails; an exponent
    // needs digits, so "1e" fails.
    if (!digits) return std::nullopt;
    if (q != end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q != end && (*q == '+' || *q == '-')) ++q;
        bool expDigits = false;
        while (q != end && *q >= '0' && *q <= '9') ++q, expDigits = true;
        if (!expDigits) return std::nullopt;
    }
    if (q != end) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    // Out-of-range input such as "1e999" fails.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

TZkDataType MonVarCellType(const QString& cell) {
    // Order matters: whole numbers before reals, dates before times.
    if (MonVarParseWhole(cell)) return dtLongInt;
    if (MonVarParseReal(cell)) return dtReal;
    if (MonVarParseDate(cell)) return dtDate;
    if (MonVarParseTime(cell)) return dtTime;
    return dtUndefined;
}

TMonVarCell MonVarParseCell(const QString& cell, TCplVarValue& value) {
    // Cells that cannot start a number, empty or text, are skipped rather than failed.
    if (cell.isEmpty()) return TMonVarCell::Skipped;
    const QChar c = cell[0];
    if (c != QLatin1Char('$') && c != QLatin1Char('+') && c != QLatin1Char('-') && !IsDigit(c)) return TMonVarCell::Skipped;
    switch (value.DataType) {
    case dtWord:
    case dtInteger: {
        const auto v = MonVarParseWhole(cell);
        if (!v) return TMonVarCell::Failed;
        // Kept to 16 bits: "-1" stores 65535, "70000" stores 4464.
        value.Word = std::uint16_t(*v);
        return TMonVarCell::Value;
    }
    case dtLongInt: {
        if (const auto v = MonVarParseWhole(cell)) {
            value.Long = *v;
            return TMonVarCell::Value;
        }
        const auto r = MonVarParseReal(cell);
        if (!r) return TMonVarCell::Failed;
        // A long cell with a fraction turns the value into a real: "2.5" sets dtReal with 2.5.
        value.DataType = dtReal;
        value.Real = *r;
        return TMonVarCell::Value;
    }
    case dtReal: {
        const auto r = MonVarParseReal(cell);
        if (!r) return TMonVarCell::Failed;
        value.Real = *r;
        return TMonVarCell::Value;
    }
    case dtDate:
    case dtTime: {
        const auto v = value.DataType == dtDate ? MonVarParseDate(cell) : MonVarParseTime(cell);
        if (!v) return TMonVarCell::Failed;
        value.Real = *v;
        return TMonVarCell::Value;
    }
    default: return TMonVarCell::Failed;
    }
}

TMonVarScale TMonVarScale::Compute(double yMin, double yMax, int imageHeight) {
    TMonVarScale s;
    s.YMin = yMin;
    s.YMax = yMax;
    double range = yMax - yMin;
    // A flat range counts as one unit, so the division stays finite.
    if (range == 0) range = 1;
    s.Height = std::max(imageHeight - 2 * kBand - 10, 1);
    s.PixelsPerUnit = s.Height / range;
    s.Spacing = kGridSpacing;
    s.Lines = s.Height / kGridSpacing;
    // More grid lines than units, say 10 lines over a range of 3, gives one line per unit instead:
    // 3 lines Spacing apart, a unit spanning a whole spacing.
    if (s.Lines > range) {
        s.WholeUnits = true;
        s.Lines = std::max(int(RoundHalfEven(range)), 1);
        s.Spacing = s.Height / s.Lines;
        s.PixelsPerUnit = s.Spacing;
    }
    return s;
}

QString TMonVarScale::LabelText(int i) const {
    const double v = LabelValue(i);
    // Below 9e15 a double holds every whole number, so the rounded value prints exactly; larger
    // values keep one decimal.
    if (WholeUnits && std::fabs(v) < 9e15) return QString::number(RoundHalfEven(v));
    return MonVarFixed1(v);
}

std::optional<int> TMonVarScale::PointOf(double value) const {
    const double scaled = (value - YMin) * PixelsPerUnit;
    // Up to a pixel outside the band is tolerated, then the rounded point must fall in 0..Height.
    // Rows count from the top with a 5-pixel offset, so YMin maps to Height + 5.
    if (!std::isfinite(scaled) || scaled < -1 || scaled > Height + 1) return std::nullopt;
    const auto p = RoundHalfEven(scaled);
    if (p < 0 || p > Height) return std::nullopt;
    return int(Height - p + 5);
}

QString MonVarFixed1(double value) {
    if (!std::isfinite(value)) return CplFormatGeneral(value);
    // Fixed notation of the largest doubles runs past 300 digits, hence the buffer size.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString MonVarThousands(std::int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A point before each group of three digits from the right: -1234567 gives "-1.234.567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return QString::fromStdString((value < 0 ? "-" : "") + out);
}
