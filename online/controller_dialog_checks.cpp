/*
 * Validates and converts the entries of the small controller dialogs. Each check returns a result
 * holding Ok, the message to show and the edit that takes the focus back, so a dialog copies
 * values only on success. Decimal numbers go through std::from_chars, so "." is the separator in
 * any locale, and CplShortestDecimal turns a number back into text that reads as the same value.
 * The value check depends on the format stored by the display-format check: with factor
 * presentation, the typed number is scaled back through the factors before it is checked for the
 * type and packed into words.
 */
#include "online/controller_dialog_checks.h"

#include <charconv>
#include <cmath>
#include <string>

// A leading "+" is skipped by hand because from_chars does not accept it. The whole trimmed text
// must be consumed, so "1.5x" fails. The texts "inf" and "nan", which from_chars does read, are
// refused by the isfinite test.
std::optional<double> CplParseDecimal(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    double v = 0;
    const auto res = std::from_chars(b, e, v);
    if (res.ec != std::errc() || res.ptr != e || !std::isfinite(v)) return std::nullopt;
    return v;
}

// After "$" the rest is read as a base-16 integer, so "$1F" gives 31. The extra tests refuse a
// sign after "$", such as "$-A", which toLongLong would otherwise take.
std::optional<double> CplParseFactor(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        const qlonglong v = t.mid(1).toLongLong(&ok, 16);
        if (!ok || t.size() < 2 || t.mid(1).startsWith(QLatin1Char('-')) || t.mid(1).startsWith(QLatin1Char('+')))
            return std::nullopt;
        return double(v);
    }
    return CplParseDecimal(t);
}

// Without a precision argument, to_chars writes the shortest text that reads back to the same
// double, so 0.1 gives "0.1" and not a long expansion.
QString CplShortestDecimal(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// The result starts from the current format, so fields this dialog does not edit are kept, and the
// factors are only replaced for dfFactors. Factor A is checked completely, including the zero
// test, before Factor B is read. Errors on A leave Field at 0, and an error on B sets it to 1.
TCplPresentResult CplCheckPresent(std::uint8_t presentation, const QString& factorA, const QString& factorB,
                                  const TCplVarFormat& current) {
    TCplPresentResult r;
    r.Format = current;
    r.Format.DisplayFormat = presentation;
    if (presentation == dfFactors) {
        const std::optional<double> a = CplParseFactor(factorA);
        if (!a) {
            r.Message = QStringLiteral("Fator A inválido");
            return r;
        }
        if (*a == 0) {
            r.Message = QStringLiteral("O fator de multiplação (Fator A) não deve ser zero.");
            return r;
        }
        const std::optional<double> b = CplParseFactor(factorB);
        if (!b) {
            r.Message = QStringLiteral("Fator B inválido");
            r.Field = 1;
            return r;
        }
        r.Format.FactorA = *a;
        r.Format.FactorB = *b;
    }
    r.Ok = true;
    return r;
}

TCplEditVarResult CplCheckEditVar(const QString& text, TZkDataType type, const TCplVarFormat& format) {
    TCplEditVarResult r;
    r.Text = text.trimmed();
    if (format.DisplayFormat == dfFactors) {
        std::optional<double> v = CplParseDecimal(text);
        if (!v) {
            r.Message = QStringLiteral("Valor em formato incorreto para interpretação para uso com fator.");
            return r;
        }
        double x = *v;
        // This undoes the display formula. For example, with A = 2, B = 10 and a typed 30, the
        // result is (30 - 10) / 2 = 10 and the text becomes "10". A of 0 or 1 and B of 0 are
        // skipped, the same way CplFactorFormula leaves them out.
        if (format.FactorB != 0) x -= format.FactorB;
        if (format.FactorA != 0 && format.FactorA != 1) x /= format.FactorA;
        r.Text = CplShortestDecimal(x);
    }
    // This tests the scaled text under factors, and the trimmed typed text otherwise.
    if (!ZkCheckLiteral(r.Text, type, false)) {
        r.Message = QStringLiteral("O valor digitado não pode ser interpretado corretamente para esse tipo de variável");
        return r;
    }
    int n = 0;
    // The conversion writes into the first 128 of the 129 bytes. A count below 1 word or above 64
    // words is treated as failure, even when the conversion reports success.
    if (!ZkConstToWords(r.Text, type, std::span<std::uint8_t>(r.Bytes.data(), 128), false, n) || n < 1 || 2 * n > 128) {
        r.Message = QStringLiteral("Este valor não pode ser traduzido para transmissão ao Zlk");
        return r;
    }
    r.WordCount = n;
    r.Ok = true;
    return r;
}

// An example result is "= Valor * 2" for A = 2 and B = 0.
QString CplFactorFormula(const TCplVarFormat& f) {
    QString s = QStringLiteral("= Valor");
    if (f.FactorA != 0 && f.FactorA != 1) s += QStringLiteral(" * ") + CplFormatGeneral(f.FactorA);
    if (f.FactorB != 0) s += QStringLiteral(" + ") + CplFormatGeneral(f.FactorB);
    return s;
}

// The rule is exactly seven characters, each with a code from 33 to 127, so an inner space is
// refused. Input that is empty after trimming takes the default password instead.
TCplPasswordResult CplCheckPassword(const QString& text, const QString& defaultPassword) {
    TCplPasswordResult r;
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        r.Password = defaultPassword;
        r.Ok = true;
        return r;
    }
    if (t.size() != 7) {
        r.Message = QStringLiteral("A senha de programação deve conter sete caracteres (não use espaços)");
        return r;
    }
    for (QChar c : t)
        if (c.unicode() < 33 || c.unicode() > 127) {
            r.Message = QStringLiteral("Para compor a senha use apenas caracteres ASCII entre 33 e 127.");
            return r;
        }
    r.Password = t;
    r.Ok = true;
    return r;
}

std::optional<std::uint16_t> CplParseNetAddress(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // The ASCII test narrows QChar::isDigit, which is also true for digits of other scripts. Signs
    // and inner spaces are rejected before toUInt runs. 0 is accepted here, and anything above
    // 65535 is refused.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 10);
    if (!ok || v > 65535) return std::nullopt;
    return std::uint16_t(v);
}
