#include "model/base/data_types.h"

#include "model/base/errors.h"
#include "model/base/text_codec.h"
#include "model/base/weekdays.h"

#include <QDate>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsAnyMark(const QString& s) {
    return s.compare(u"X", Qt::CaseInsensitive) == 0 || s.compare(u"XX", Qt::CaseInsensitive) == 0;
}

// An optional sign and decimal digits, within 64 bits.
bool ParseInteger(const QString& s, qint64& value) {
    if (s.isEmpty()) return false;
    qsizetype i = (s[0] == u'+' || s[0] == u'-') ? 1 : 0;
    if (i == s.size()) return false;
    for (qsizetype k = i; k < s.size(); ++k)
        if (s[k] < u'0' || s[k] > u'9') return false;
    bool ok = false;
    value = s.toLongLong(&ok, 10);
    return ok;
}

// Hexadecimal digits only, at most 16 of them (the 64-bit value, as the controller tools take it).
bool ParseHex(const QString& s, qint64& value) {
    if (s.isEmpty() || s.size() > 16) return false;
    quint64 v = 0;
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return false;
        v = (v << 4) | quint64(d);
    }
    value = qint64(v);
    return true;
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Plain decimal text: an optional sign, ASCII digits, an optional "." with digits and an
// optional exponent. No group separators and never the process locale's separators.
bool ParseDecimal(const QString& s, double& value) {
    qsizetype i = 0;
    auto digits = [&]() {
        const qsizetype from = i;
        while (i < s.size() && IsAsciiDigit(s[i])) ++i;
        return i > from;
    };
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    if (!digits()) return false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
        if (!digits()) return false;
    }
    if (i != s.size()) return false;
    bool ok = false;
    value = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(value);
}

bool EndsWithH(const QString& s) { return !s.isEmpty() && (s.back() == u'H' || s.back() == u'h'); }

// A numeric literal: hexadecimal digits before a final H (64 bits), else plain decimal text.
// The literal check and the conversion both read numbers here, so they accept the same texts.
struct TNumberLiteral {
    bool Hex = false;
    qint64 Integer = 0; // the hexadecimal value
    double Real = 0;    // the decimal value (or the hexadecimal one as a real)
};

bool ParseNumberLiteral(const QString& s, TNumberLiteral& number) {
    number = {};
    if (EndsWithH(s)) {
        number.Hex = true;
        if (!ParseHex(s.chopped(1), number.Integer)) return false;
        number.Real = double(number.Integer);
        return true;
    }
    return ParseDecimal(s, number.Real);
}

bool IsQuotedChar(const QString& s) { return s.size() == 3 && s[0] == u'\'' && s[2] == u'\''; }

quint16 ParseDatePart(const QString& s, int low, int high) {
    if (IsAnyMark(s)) return ZkAny;
    qint64 v = 0;
    if (!ParseInteger(s, v) || v < low || v > high) throw EZkConvertError();
    return quint16(v);
}

} // namespace

QString ZkDataTypeName(TZkDataType type) {
    switch (type & 0x7F) {
    case 0: return QStringLiteral("(Indefinido)");
    case 1: return QStringLiteral("Lógico");
    case 2: return QStringLiteral("Byte");
    case 3: return QStringLiteral("Word");
    case 4: return QStringLiteral("Inteiro");
    case 5: return QStringLiteral("Real");
    case 6: return QStringLiteral("String");
    case 7: return QStringLiteral("Int. Longo");
    case 8: return QStringLiteral("Data");
    case 9: return QStringLiteral("Hora");
    case 10: return QStringLiteral("Dia semana");
    default: return QStringLiteral("(Desconhecido)");
    }
}

QChar ZkDataTypeLetter(TZkDataType type) {
    static const char kLetters[] = "?GBWIRSLDHM";
    const int code = type & 0x7F;
    return code <= 10 ? QChar(kLetters[code]) : QChar(u'*');
}

QString ZkDirectionName(TZkDirection direction) {
    switch (direction) {
    case drEntrada: return QStringLiteral("Entrada");
    case drSaida: return QStringLiteral("Saída");
    default: return QStringLiteral("(Desconhecido)");
    }
}

namespace {
QString TwoDigits(unsigned v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); }
QString DayOrMonth(quint16 v) { return (v == 0 || v == ZkAny) ? QStringLiteral("XX") : TwoDigits(v); }
QString AnyOr2(quint16 v) { return v == ZkAny ? QStringLiteral("XX") : TwoDigits(v); }
} // namespace

QString ZkDateToStr(const TZkDate& date) {
    QString year;
    if (date.Year == ZkAny)
        year = QStringLiteral("XX");
    else
        year = TwoDigits(date.Year >= 2000 ? date.Year - 2000u : date.Year);
    return DayOrMonth(date.Day) + u'/' + DayOrMonth(date.Month) + u'/' + year;
}

QString ZkTimeToStr(const TZkTime& time) {
    return AnyOr2(time.Hour) + u':' + AnyOr2(time.Minute) + u':' + AnyOr2(time.Second);
}

QString ZkWeekDayToStr(std::uint16_t weekDay) {
    if (weekDay == 0 || weekDay == ZkAny) return QStringLiteral("Qualquer");
    QString text;
    WeekDayName(weekDay, true, text);
    return text;
}

void ZkStrToDate(const QString& text, TZkDate& date) {
    const qsizetype slash1 = text.indexOf(u'/');
    if (slash1 < 0) throw EZkConvertError();
    TZkDate d;
    d.Day = ParseDatePart(text.left(slash1), 1, 31);
    const QString rest = text.mid(slash1 + 1);
    d.Month = ZkAny;
    d.Year = ZkAny;
    if (!rest.isEmpty()) {
        const qsizetype slash2 = rest.indexOf(u'/');
        d.Month = ParseDatePart(slash2 < 0 ? rest : rest.left(slash2), 1, 12);
        const QString year = slash2 < 0 ? QString() : rest.mid(slash2 + 1);
        if (!year.isEmpty() && !IsAnyMark(year)) d.Year = quint16(2000 + ParseDatePart(year, 0, 99));
    }
    if (d.Year == ZkAny && d.Month == 2 && d.Day != ZkAny && d.Day > 29) throw EZkConvertError();
    if (d.Day != ZkAny && d.Month != ZkAny) {
        const int year = d.Year == ZkAny ? 2000 : d.Year;
        if (!QDate::isValid(year, d.Month, d.Day)) throw EZkConvertError();
    }
    date = d;
}

void ZkStrToTime(const QString& text, TZkTime& time) {
    const QStringList parts = text.split(u':');
    if (parts.size() < 2) throw EZkConvertError();
    TZkTime t;
    t.Hour = ParseDatePart(parts[0], 0, 23);
    t.Minute = parts[1].isEmpty() ? ZkAny : ParseDatePart(parts[1], 0, 59);
    t.Second = (parts.size() < 3 || parts[2].isEmpty()) ? ZkAny : ParseDatePart(parts[2], 0, 59);
    time = t;
}

std::uint16_t ZkStrToWeekDay(const QString& text) {
    const QString s = text.trimmed();
    if (s.compare(u"QUALQUER", Qt::CaseInsensitive) == 0) return ZkAny;
    const int day = WeekDayFromName(s);
    return day > 0 ? std::uint16_t(day) : 0;
}

bool IsValidIdent(const QString& text) {
    if (text.isEmpty()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

bool ZkRealFitsFloat(double value) {
    if (!std::isfinite(value)) return false;
    if (value == 0.0) return true;
    const double m = std::fabs(value);
    // Exponent byte 0 is left out: with a zero fraction it would read back as zero.
    return m >= std::ldexp(1.0, -127) && m < std::ldexp(1.0, 128);
}

bool ZkCheckLiteral(const QString& rawText, TZkDataType type, bool allowReference) {
    const QString text = rawText.trimmed();
    const int code = type & 0x7F;
    if (text.isEmpty()) return true;
    if (text.startsWith(u'"')) return text.size() >= 2 && text.endsWith(u'"') && (code == 0 || code == 6);
    try {
        if (text.contains(u':')) {
            TZkTime t;
            ZkStrToTime(text, t);
            return true;
        }
        if (text.contains(u'/')) {
            TZkDate d;
            ZkStrToDate(text, d);
            return true;
        }
    } catch (const EZkConvertError&) {
        return false;
    }
    if (code == dtWeekDay) return ZkStrToWeekDay(text) != 0 || (IsValidIdent(text) && allowReference);
    if (IsQuotedChar(text)) return code == 2 || code == 3 || code == 4 || code == 7;

    const QChar first = text[0];
    if (first == u'+' || first == u'-' || first.isDigit()) {
        TNumberLiteral number;
        if (!ParseNumberLiteral(text, number)) return false;
        if (number.Hex) {
            const quint64 u = quint64(number.Integer);
            switch (code) {
            case 0:
            case 5: return true;
            case 2: return u <= 255;
            case 3:
            case 4: return u <= 65535;
            case 7: return u <= 4294967295ull;
            default: return false;
            }
        }
        const double v = number.Real;
        switch (code) {
        case 0: return true;
        case 5: return ZkRealFitsFloat(v);
        case 2: return v >= -128 && v <= 255;
        case 3: return v >= 0 && v <= 65535;
        case 4: return v >= -32768 && v <= 32767;
        case 7: return v >= -2147483648.0 && v <= 2147483647.0;
        default: return false;
        }
    }
    if (text.compare(u"TRUE", Qt::CaseInsensitive) == 0 || text.compare(u"FALSE", Qt::CaseInsensitive) == 0)
        return code == dtLogic;
    return IsValidIdent(text) && allowReference;
}

bool ZkIsReference(const QString& rawText, TZkDataType type, bool tildeIsLiteral) {
    const QString text = rawText.trimmed().toUpper();
    if (text.isEmpty() || text[0].isDigit() || text[0] == u'"') return false;
    if (text == u"TRUE" || text == u"FALSE" || text == u"QUALQUER") return false;
    if (text[0] == u'~') return !tildeIsLiteral;
    if ((type & 0x7F) == dtWeekDay) return WeekDayFromName(text) < 0;
    for (char ch : ToAnsi(text)) {
        const auto c = static_cast<unsigned char>(ch);
        const bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
                           (c >= 123 && c <= 125) || c == 168 || c == 180;
        if (punct) return false;
    }
    return true;
}

std::uint32_t ZkRealToFloat(double value) {
    if (!ZkRealFitsFloat(value)) throw EZkError(QStringLiteral("Valor real fora da faixa do controlador: %1").arg(value));
    if (value == 0.0) return 0;
    const std::uint32_t sign = value < 0 ? 1u : 0u;
    double m = std::fabs(value);
    int count = 0;
    while (m >= 2.0) {
        m /= 2.0;
        ++count;
    }
    while (m < 1.0) {
        m *= 2.0;
        --count;
    }
    std::uint32_t fraction = 0;
    double f = m - 1.0;
    for (int i = 0; i < 23; ++i) {
        f *= 2.0;
        const std::uint32_t bit = f >= 1.0 ? 1u : 0u;
        fraction = (fraction << 1) | bit;
        f -= bit;
    }
    return (std::uint32_t(count + 128) << 24) | (sign << 23) | fraction;
}

double ZkFloatToReal(std::uint32_t value) {
    if (value == 0) return 0.0;
    const int e = int(value >> 24);
    const double m = 1.0 + double(value & 0x7FFFFF) / double(1 << 23);
    const double v = std::ldexp(m, e - 128);
    return (value & 0x800000) ? -v : v;
}

int GetZlkWordLenForKind(TZkDataType type) {
    switch (type & 0x7F) {
    case 3:
    case 4: return 1;
    case 5:
    case 7: return 2;
    default: throw EZkError(QStringLiteral("Erro interno - Tipo não suportado (GetZlkWordLenForKind)"));
    }
}

bool ZkConstToWords(const QString& rawText, TZkDataType type, std::span<std::uint8_t> words, bool allowReference,
                    int& wordCount) {
    if (!ZkCheckLiteral(rawText, type, allowReference)) return false;
    const QString text = rawText.trimmed();
    const int code = type & 0x7F;
    std::array<std::uint8_t, 129> buffer{};

    qint64 integer = 0;
    double real = 0;
    if (code == 2 || code == 3 || code == 4 || code == 5 || code == 7) {
        if (IsQuotedChar(text)) {
            integer = static_cast<unsigned char>(ToAnsiChar(text[1]));
            real = double(integer);
        } else {
            // The check above has read the same text with the same parser.
            TNumberLiteral number;
            if (!ParseNumberLiteral(text, number)) return false;
            real = number.Real;
            // Integer types take the integer part of a decimal value (in range: checked).
            if (number.Hex)
                integer = number.Integer;
            else if (code != 5)
                integer = qint64(std::trunc(number.Real));
        }
    }

    try {
        wordCount = GetZlkWordLenForKind(type);
    } catch (const EZkError&) {
        return false;
    }

    auto putWord = [&](int offset, std::uint16_t w) {
        buffer[std::size_t(offset)] = w & 0xFF;
        buffer[std::size_t(offset) + 1] = w >> 8;
    };
    switch (code) {
    case 3:
    case 4: putWord(0, std::uint16_t(integer)); break;
    case 5: {
        if (!ZkRealFitsFloat(real)) return false;
        const std::uint32_t f = ZkRealToFloat(real);
        putWord(0, std::uint16_t(f >> 16));
        putWord(2, std::uint16_t(f));
        break;
    }
    case 7:
        putWord(0, std::uint16_t(std::uint32_t(integer) >> 16));
        putWord(2, std::uint16_t(integer));
        break;
    }
    const std::size_t n = std::min<std::size_t>(words.size(), buffer.size());
    std::memcpy(words.data(), buffer.data(), n);
    return true;
}

QString ZkModelName(TZkModel model, bool shortName) {
    switch (model) {
    case mdl200: return shortName ? QStringLiteral("200") : QStringLiteral("Zlk Série 200");
    case mdl201: return shortName ? QStringLiteral("201") : QStringLiteral("Zlk Série 201");
    case mdl300: return shortName ? QStringLiteral("300") : QStringLiteral("Zlk Série 300");
    default: return (shortName ? QStringLiteral("(!):") : QStringLiteral("(DEVICE INCORRETO!):")) + QString::number(model);
    }
}

TZkModel ZkModelFromId(int idByte) {
    switch (idByte) {
    case 200: return mdl200;
    case 201: return mdl201;
    case 202: return mdl300;
    default: return 0xFFFF;
    }
}

int NaturalCompare(const char* a, const char* b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') ? u - 32 : u;
    };
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            const char* ra = a;
            const char* rb = b;
            while (isDigit(*a)) ++a;
            while (isDigit(*b)) ++b;
            const char* sa = ra;
            const char* sb = rb;
            while (sa < a - 1 && *sa == '0') ++sa; // keep one digit of an all-zero run
            while (sb < b - 1 && *sb == '0') ++sb;
            const auto lenA = a - sa, lenB = b - sb;
            if (lenA != lenB) return lenA < lenB ? -1 : 1;
            const int c = std::strncmp(sa, sb, std::size_t(lenA));
            if (c != 0) return c < 0 ? -1 : 1;
            const auto zerosA = sa - ra, zerosB = sb - rb;
            if (zerosA != zerosB) return zerosA < zerosB ? -1 : 1;
            continue;
        }
        const unsigned fa = fold(*a), fb = fold(*b);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++a;
        ++b;
    }
    if (!*a && !*b) return 0;
    return !*a ? -1 : 1;
}

int NaturalCompare(const QString& a, const QString& b) {
    return NaturalCompare(ToAnsi(a).constData(), ToAnsi(b).constData());
}
