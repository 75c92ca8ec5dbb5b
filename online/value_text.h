#pragma once

// How a monitored variable's value becomes text: by data type and display format, always with
// "." as the decimal separator and number formats fixed here rather than taken from the locale.

#include "model/base/data_types.h"

#include <QString>

#include <cstdint>

// Display formats of a variable.
enum : std::uint8_t { dfDefault = 0, dfHex = 1, dfExponent = 2, dfChars = 3, dfFactors = 4 };

// The value block of a variable: the type and the value as the type holds it.
struct TCplVarValue {
    TZkDataType DataType = dtWord;
    std::uint16_t Word = 0; // types 3 and 4 (4 read as signed)
    std::int32_t Long = 0;  // type 7
    double Real = 0;        // type 5, and the date-time of types 8 and 9 (days from 1899-12-30)
};

struct TCplVarFormat {
    std::uint8_t DisplayFormat = dfDefault;
    double FactorA = 0;
    double FactorB = 0;
};

// Up to `precision` significant digits, trailing zeros dropped; scientific ("1.5E12", "2E-7")
// when the exponent reaches the precision or the value is below 0.00001.
QString CplFormatGeneral(double value, int precision = 8);
// One significant digit, "E", the exponent's sign and at least three digits ("1E+004").
QString CplFormatExponent(double value);

QString CplVarValueText(const TCplVarValue& value, const TCplVarFormat& format, bool factorMark);
QString CplVarEditText(const TCplVarValue& value);
QString CplWordCharText(std::uint16_t word);
