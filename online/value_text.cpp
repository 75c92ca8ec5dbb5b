/*
 * Turns monitored variable values into text. CplVarValueText renders a value by data type and
 * display format for showing, and CplVarEditText gives the unformatted text for editing. Numbers
 * go through std::to_chars and std::to_string, so the output does not depend on the locale. Dates
 * and times are read from a day count based at 1899-12-30. Hex output is upper case with an "h"
 * suffix, and unprintable character bytes show as "×".
 */
#include "online/value_text.h"

#include <QDate>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Mantissa digits (without the point) and decimal exponent of `value` rounded to `digits`
// significant digits.
void Digits(double value, int digits, std::string& mantissa, int& exponent) {
    char buf[64];
    // Scientific with digits − 1 decimals does the rounding: 12345.6 with 5 digits gives
    // "1.2346e+04", so the mantissa is "12346" and the exponent 4. digits must be at least 1.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, digits - 1);
    const std::string s(buf, res.ptr);
    const std::size_t e = s.find('e');
    mantissa.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') mantissa += s[i];
    exponent = std::atoi(s.c_str() + e + 1);
}

QString DateText(double dt) {
    const QDate base(1899, 12, 30);
    // Floor keeps negative fractions on the earlier day: −0.5 gives 1899-12-29. The year has two
    // digits.
    return base.addDays(qint64(std::floor(dt))).toString(QStringLiteral("dd/MM/yy"));
}

QString TimeText(double dt) {
    double frac = dt - std::floor(dt);
    qint64 ms = qint64(std::nearbyint(frac * 86400000.0));
    // Rounding a fraction just below 1 can reach a full day, which wraps to "00:00:00". Negative
    // values use the fraction above the floor, so −0.25 gives "18:00:00".
    if (ms >= 86400000) ms = 0;
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

QString Hex(std::uint32_t v, int width) {
    // Zero-padded to width: Hex(255, 4) gives "00FFh".
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

// Accepts 32..127 inclusive.
bool IsPrintable(std::uint8_t b) { return b >= 32 && b <= 127; }

} // namespace

QString CplFormatGeneral(double value, int precision) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Also catches −0, which returns "0" without a sign.
    if (value == 0) return QStringLiteral("0");
    std::string m;
    int e = 0;
    Digits(value, precision, m, e);
    while (m.size() > 1 && m.back() == '0') m.pop_back();
    std::string out = value < 0 ? "-" : "";
    // With precision 8: 1.5e12 gives "15", e = 12, so "1.5E12". 2e-7 gives "2E-7". Rounding can
    // push the exponent up: 99999999.5 becomes e = 8, so "1E8".
    if (e >= precision || e < -5) {
        out += m.substr(0, 1);
        if (m.size() > 1) out += "." + m.substr(1);
        out += "E" + std::to_string(e);
    } else if (e < 0) {
        // 0.00025 has e = −4, so "0." plus three zeros plus "25".
        out += "0." + std::string(std::size_t(-e - 1), '0') + m;
    } else {
        if (m.size() <= std::size_t(e + 1)) {
            // 1200 has m "12" and e = 3, so it is padded to "1200". 12345.678 goes to the else
            // branch and gives "12345.678".
            out += m + std::string(std::size_t(e + 1) - m.size(), '0');
        } else {
            out += m.substr(0, std::size_t(e + 1)) + "." + m.substr(std::size_t(e + 1));
        }
    }
    return QString::fromStdString(out);
}

QString CplFormatExponent(double value) {
    if (std::isnan(value) || std::isinf(value)) return CplFormatGeneral(value);
    std::string m;
    int e = 0;
    if (value == 0) {
        m = "0";
    } else {
        // Rounds to one digit, so 0.96 gives "1E+000" and 12345 gives "1E+004". Zero gives
        // "0E+000".
        Digits(value, 1, m, e);
    }
    std::string exp = std::to_string(std::abs(e));
    while (exp.size() < 3) exp.insert(exp.begin(), '0');
    return QString::fromStdString((value < 0 ? "-" : "") + m + "E" + (e < 0 ? "-" : "+") + exp);
}

QString CplWordCharText(std::uint16_t word) {
    const std::uint8_t hi = std::uint8_t(word >> 8), lo = std::uint8_t(word & 0xFF);
    QString out;
    // High byte first. 0x4142 gives "'A','B'". The comma belongs to the low byte's quoted form, so
    // an unprintable low byte gives "'A'×".
    if (IsPrintable(hi))
        out += QLatin1Char('\'') + QChar(hi) + QLatin1Char('\'');
    else
        out += QChar(0x00D7);
    if (IsPrintable(lo))
        out += QStringLiteral(",'") + QChar(lo) + QLatin1Char('\'');
    else
        out += QChar(0x00D7);
    return out;
}

QString CplVarValueText(const TCplVarValue& v, const TCplVarFormat& f, bool factorMark) {
    double x = 0;
    // This switch only loads x for the factor formula. Date, time and unknown types return early,
    // so factors never apply to them.
    switch (v.DataType) {
    case dtWord: x = v.Word; break;
    case dtInteger: x = std::int16_t(v.Word); break;
    case dtLongInt: x = v.Long; break;
    case dtReal: x = v.Real; break;
    // Values with magnitude below 1 show the empty date.
    case dtDate: return v.Real >= 1.0 || v.Real <= -1.0 ? DateText(v.Real) : QStringLiteral("--/--/--");
    case dtTime: return TimeText(v.Real);
    default: return QStringLiteral("(desconhecido)");
    }
    if (f.DisplayFormat == dfFactors)
        return (factorMark ? QStringLiteral("(\u0192) ") : QString()) + CplFormatGeneral(f.FactorA * x + f.FactorB);
    switch (v.DataType) {
    case dtWord:
    case dtInteger:
        // Integer hex uses the raw word, so −1 gives "FFFFh".
        if (f.DisplayFormat == dfHex) return Hex(v.Word, 4);
        if (f.DisplayFormat == dfChars) return CplWordCharText(v.Word);
        return QString::number(v.DataType == dtWord ? int(v.Word) : int(std::int16_t(v.Word)));
    case dtLongInt:
        if (f.DisplayFormat == dfHex) return Hex(std::uint32_t(v.Long), 8);
        // High word then low word, joined by a comma.
        if (f.DisplayFormat == dfChars)
            return CplWordCharText(std::uint16_t(std::uint32_t(v.Long) >> 16)) + QLatin1Char(',') +
                   CplWordCharText(std::uint16_t(v.Long & 0xFFFF));
        return QString::number(v.Long);
    default: // Real
        // Only dtReal reaches here; every other type has returned already.
        return f.DisplayFormat == dfExponent ? CplFormatExponent(v.Real) : CplFormatGeneral(v.Real);
    }
}

QString CplVarEditText(const TCplVarValue& v) {
    switch (v.DataType) {
    case dtWord: return QString::number(v.Word);
    case dtInteger: return QString::number(std::int16_t(v.Word));
    case dtReal: return CplFormatGeneral(v.Real);
    case dtLongInt: return QString::number(v.Long);
    // Unlike the display text, only exactly 0 shows the empty date here; 0.5 gives "30/12/99".
    case dtDate: return v.Real != 0 ? DateText(v.Real) : QStringLiteral("--/--/--");
    case dtTime: return TimeText(v.Real);
    default: return QStringLiteral("(formato desconhecido)");
    }
}
