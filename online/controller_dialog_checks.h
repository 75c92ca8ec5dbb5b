#pragma once

// The checks behind the small controller dialogs (display format, new value, programming
// password, network address), without widgets. Numbers use "." whatever the locale.

#include "online/value_text.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A factor: "$" followed by a hexadecimal integer, or a decimal number.
std::optional<double> CplParseFactor(const QString& text);
// A decimal floating-point number with "." as the separator.
std::optional<double> CplParseDecimal(const QString& text);
// The shortest decimal text that reads back as `value`.
QString CplShortestDecimal(double value);

struct TCplCheck {
    bool Ok = false;
    QString Message; // the text to show when not Ok
    int Field = 0;   // which edit takes the focus back (0 the first)
};

// "Ok" of the display-format dialog: factors are read only for presentation 4.
struct TCplPresentResult : TCplCheck {
    TCplVarFormat Format;
};
TCplPresentResult CplCheckPresent(std::uint8_t presentation, const QString& factorA, const QString& factorB,
                                  const TCplVarFormat& current);

// "Ok" of the value dialog: the text (scaled back through the factors for presentation 4) checked
// for the type and converted into controller words.
struct TCplEditVarResult : TCplCheck {
    QString Text; // the text converted
    int WordCount = 0;
    std::array<std::uint8_t, 129> Bytes{};
};
TCplEditVarResult CplCheckEditVar(const QString& text, TZkDataType type, const TCplVarFormat& format);
// The formula of the value dialog: "= Valor", " * A", " + B".
QString CplFactorFormula(const TCplVarFormat& format);

// "Ok" of the password dialog: empty takes `defaultPassword`.
struct TCplPasswordResult : TCplCheck {
    QString Password;
};
TCplPasswordResult CplCheckPassword(const QString& text, const QString& defaultPassword);

// "Ok" of the network-address dialog: a decimal integer 0..65535.
std::optional<std::uint16_t> CplParseNetAddress(const QString& text);
